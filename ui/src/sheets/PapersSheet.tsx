import type { DatasetSummary, ProjectInfo } from '../types';

export interface PapersSheetProps {
  dataset: DatasetSummary | null;
  project: ProjectInfo | null;
}

export function PapersSheet(_props: PapersSheetProps) {
  return null;
}
