// How far the long command under way has come (an import being saved), read
// from the shell while the page waits for the command's own answer.
import type { WorkProgress } from '../types';
import { askShell } from './bridge';

const PROGRESS_COMMAND = 'plugin:progress|read';
const EVERY_MS = 200;

function isProgress(value: unknown): value is NonNullable<WorkProgress> {
  if (value === null || typeof value !== 'object') return false;
  const { stage, records } = value as { stage?: unknown; records?: unknown };
  return (stage === 'reading' || stage === 'finishing') && typeof records === 'number';
}

// Asks every EVERY_MS until stopped, one question at a time, and hands each
// answer on. Nothing is handed on after stop(), so the caller's last word
// (the command's answer) is never overwritten by a late reading.
export function watchWorkProgress(onReading: (progress: WorkProgress) => void): () => void {
  let watching = true;
  let timer = 0;
  const ask = async () => {
    let answer: unknown = null;
    try {
      answer = await askShell(PROGRESS_COMMAND);
    } catch {
      answer = null;
    }
    if (!watching) return;
    onReading(isProgress(answer) ? answer : null);
    timer = window.setTimeout(ask, EVERY_MS);
  };
  timer = window.setTimeout(ask, EVERY_MS);
  return () => {
    watching = false;
    window.clearTimeout(timer);
  };
}
