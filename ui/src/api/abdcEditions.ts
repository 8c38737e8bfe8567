// The ABDC editions this build's lists hold grades for, newest first, as the
// status command gives them: asked once per page and shared by every sheet.
import { useEffect, useState } from 'react';
import { getSystemStatus } from './commands';

// The editions of the lists until the build has answered: the reference
// lists' newest edition, which the labels name.
export const ASSUMED_ABDC_EDITION = '2025';

let known: string[] | null = null;
let asked: Promise<string[]> | null = null;

export function askAbdcEditions(): Promise<string[]> {
  asked ??= getSystemStatus().then(
    (status) => {
      known = Array.isArray(status?.abdcEditions) ? status.abdcEditions : [];
      return known;
    },
    () => {
      asked = null;  // asked again next time
      return [];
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
export function useShownAbdcEdition(): string {
  const editions = useAbdcEditions();
  return editions && editions.length > 0 ? editions[0] : ASSUMED_ABDC_EDITION;
}
