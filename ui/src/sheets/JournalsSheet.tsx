import type { DatasetSummary, ProjectInfo } from '../types';

export interface JournalsSheetProps {
  dataset: DatasetSummary | null;
  project: ProjectInfo | null;
  // Reopens the open project (after the title-matching level changed); does
  // nothing when no project is open.
  reload: () => Promise<void>;
}

export function JournalsSheet(_props: JournalsSheetProps) {
  return null;
}
