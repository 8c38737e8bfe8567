import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { useNewestAnswer, type Keep } from './useNewestAnswer';

// A request the test answers (or fails) when it chooses.
function pending<T>() {
  let answer!: (value: T) => void;
  let fail!: (reason: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    answer = resolve;
    fail = reject;
  });
  return { promise, answer, fail };
}

type Request = ReturnType<typeof pending<string>>;

let root: Root | null = null;
const seen: string[] = [];
let again: Keep | null = null;

// Asks for `requests[id]` whenever `id` (or the table) changes; records what
// reaches it.
function Probe({ id, requests }: { id: string; requests: Record<string, Request> }) {
  again = useNewestAnswer(
    (keep) => {
      keep(
        requests[id].promise,
        (value) => seen.push(`answer ${value}`),
        (reason) => seen.push(`failure ${String(reason)}`),
      );
    },
    [id, requests],
  );
  return null;
}

function show(id: string, requests: Record<string, Request>) {
  act(() => {
    root ??= createRoot(document.createElement('div'));
    root.render(<Probe id={id} requests={requests} />);
  });
}

async function settle(step: () => void) {
  await act(async () => {
    step();
  });
}

beforeAll(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  again = null;
  seen.length = 0;
});

describe('useNewestAnswer', () => {
  it('hands on only the newest request, whatever order the answers come in', async () => {
    const requests = { a: pending<string>(), b: pending<string>(), c: pending<string>() };
    show('a', requests);
    show('b', requests);
    show('c', requests);
    await settle(() => requests.c.answer('c'));
    await settle(() => requests.a.answer('a'));
    await settle(() => requests.b.fail('b'));
    expect(seen).toEqual(['answer c']);
  });

  it('hands on a failure of the newest request', async () => {
    const requests = { a: pending<string>(), b: pending<string>() };
    show('a', requests);
    show('b', requests);
    await settle(() => requests.b.fail('No.'));
    await settle(() => requests.a.answer('a'));
    expect(seen).toEqual(['failure No.']);
  });

  it('drops answers that arrive after the component is gone', async () => {
    const requests = { a: pending<string>() };
    show('a', requests);
    act(() => root?.unmount());
    root = null;
    await settle(() => requests.a.answer('a'));
    expect(seen).toEqual([]);
  });

  it('a request asked from a handler supersedes the effect request, and the next round supersedes it', async () => {
    const requests = { a: pending<string>(), b: pending<string>() };
    show('a', requests);
    const reload = pending<string>();
    const kept = again!(reload.promise, (value) => seen.push(`reload ${value}`));
    await settle(() => requests.a.answer('a'));
    await settle(() => reload.answer('r'));
    await kept;
    expect(seen).toEqual(['reload r']);

    const late = pending<string>();
    again!(late.promise, (value) => seen.push(`reload ${value}`));
    show('b', requests);
    await settle(() => late.answer('late'));
    await settle(() => requests.b.answer('b'));
    expect(seen).toEqual(['reload r', 'answer b']);
  });
});
