import { LiveStatus } from '../components/LiveStatus';

// The framed note in which the import studio shows a command's sentence.
export function ErrorBox({ text }: { text: string }) {
  return (
    <LiveStatus className="error-status">
      {text !== '' && (
        <div className="import-error">
          <span className="import-error-mark" aria-hidden="true">
            !
          </span>
          <span>{text}</span>
        </div>
      )}
    </LiveStatus>
  );
}
