import { afterEach, describe, expect, it, vi } from 'vitest';
import { watchWorkProgress } from './progress';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('watching long work', () => {
  it('hands on each reading, a bad answer as none, and nothing once stopped', async () => {
    vi.useFakeTimers();
    const answers = ['{"ok":{"stage":"reading","records":64}}', '{"ok":"odd"}', '{"ok":{"stage":"finishing","records":99}}'];
    let late!: (text: Response) => void;
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => (answers.length > 0 ? new Response(answers.shift()) : new Promise<Response>((r) => (late = r)))),
    );
    const seen: unknown[] = [];
    const stop = watchWorkProgress((reading) => seen.push(reading));
    for (let i = 0; i < 4; i += 1) await vi.advanceTimersByTimeAsync(200);
    expect(seen).toEqual([{ stage: 'reading', records: 64 }, null, { stage: 'finishing', records: 99 }]);
    // A question still on its way when the work ends answers into nothing.
    stop();
    late(new Response('{"ok":{"stage":"reading","records":1}}'));
    await vi.advanceTimersByTimeAsync(1000);
    expect(seen).toHaveLength(3);
  });
});
