import { useCallback, useEffect, useRef, type DependencyList, type RefObject } from 'react';

// Hands on the answer (or the failure) of a request that is still current.
export type Keep = <T>(
  request: Promise<T>,
  onAnswer: (value: T) => void,
  onFailure?: (reason: unknown) => void,
) => Promise<void>;

function keepWhileCurrent(newest: RefObject<number>, round: number): Keep {
  return (request, onAnswer, onFailure) =>
    request.then(
      (value) => {
        if (round === newest.current) onAnswer(value);
      },
      (reason) => {
        if (round === newest.current) onFailure?.(reason);
      },
    );
}

// Requests overlap while the reviewer types, pages or switches runs: an answer
// can arrive after a newer request has gone out, or after the component is
// gone. Only the answers of the newest round reach the screen.
//
// `ask` runs like an effect whenever `deps` change and starts a round; the
// requests it passes to `keep` count until the next round. The function
// returned starts a round of one request from an event handler (a reload after
// an action), superseding whatever is still awaited.
export function useNewestAnswer(ask: (keep: Keep) => void, deps: DependencyList): Keep {
  const newest = useRef(0);

  useEffect(() => {
    ask(keepWhileCurrent(newest, ++newest.current));
    return () => {
      newest.current += 1;
    };
    // The caller's list stands here, so it is checked where it is written:
    // the lint knows this hook as one that takes a dependency list, and
    // `ask`, new on every render, may read only what that list names.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);

  return useCallback<Keep>(
    (request, onAnswer, onFailure) => keepWhileCurrent(newest, ++newest.current)(request, onAnswer, onFailure),
    [],
  );
}
