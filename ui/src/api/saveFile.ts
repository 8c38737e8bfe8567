// Saving a file the page composed: the native save dialog, then the writing,
// and what came of it, for the sheet to say.
import type { SaveOutcome } from '../types';
import { fileNameOf } from '../format';
import { saveDialog, type SaveDialogOptions } from './fileDialogs';

// A failure in the page's own work (a figure that cannot be drawn) says what
// it was; the back-end's refusals are its own sentences, shown as they are.
function failureText(reason: unknown, fallback: string): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error && reason.message !== '') return reason.message;
  return fallback;
}

// `write` writes the file at the chosen path. A cancelled dialog comes to
// nothing; anything that stops the file being written comes to its reason.
export async function saveThrough(
  options: SaveDialogOptions,
  write: (path: string) => Promise<unknown>,
  fallback: string,
): Promise<SaveOutcome> {
  try {
    const path = await saveDialog(options);
    if (typeof path !== 'string' || path === '') return null;
    await write(path);
    return { saved: fileNameOf(path) };
  } catch (reason) {
    return { failed: failureText(reason, fallback) };
  }
}
