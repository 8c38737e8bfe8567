import { saveOutcomeText } from '../format';
import type { SaveOutcome } from '../types';
import { LiveStatus } from './LiveStatus';

// Where a save says what came of it, beside the button that started it: the
// file's name when it was written, the reason when it was not.
export function SaveNote({ outcome }: { outcome: SaveOutcome }) {
  const text = saveOutcomeText(outcome);
  const failed = outcome !== null && 'failed' in outcome;
  return (
    <LiveStatus className="save-note">
      {text !== '' && <p className={failed ? 'save-note-text failed' : 'save-note-text'}>{text}</p>}
    </LiveStatus>
  );
}
