// The ABDC editions this build's lists hold grades for, newest first, as the
// status command gives them: asked once per page and shared by every sheet.
import { useEffect, useState } from 'react';
import { getSystemStatus } from './commands';

// The edition the labels name until the build has answered: the reference
// lists' newest.
export const ASSUMED_ABDC_EDITION = '2025';

let known: string[] | null = null;
let asked: Promise<string[] | null> | null = null;

// null when the build could not say: a failed question is not an empty
// list, and it is asked again next time.
export function askAbdcEditions(): Promise<string[] | null> {
  asked ??= getSystemStatus().then(
    (status) => {
      if (!Array.isArray(status?.abdcEditions)) {
        asked = null;
        return null;
      }
      known = status.abdcEditions;
      return known;
    },
    () => {
      asked = null;
      return null;
    },
  );
  return asked;
}

// null until the build has answered.
export function useAbdcEditions(): string[] | null {
  const [editions, setEditions] = useState<string[] | null>(known);
  useEffect(() => {
    let live = true;
    void askAbdcEditions().then((answer) => {
      if (live) setEditions(answer);
    });
    return () => {
      live = false;
    };
  }, []);
  return editions;
}

// The edition whose grades the journal ratings carry: the newest held.
export function shownAbdcEdition(editions: readonly string[] | null): string {
  return editions && editions.length > 0 ? editions[0] : ASSUMED_ABDC_EDITION;
}

export function useShownAbdcEdition(): string {
  return shownAbdcEdition(useAbdcEditions());
}
