// The framed note in which the import studio shows a command's sentence.
export function ErrorBox({ text }: { text: string }) {
  if (text === '') return null;
  return (
    <div className="import-error" aria-live="polite">
      <span className="import-error-mark" aria-hidden="true">
        !
      </span>
      <span>{text}</span>
    </div>
  );
}
