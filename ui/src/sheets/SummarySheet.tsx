import type { ProjectInfo } from '../types';

export interface SummarySheetProps {
  project: ProjectInfo | null;
}

export function SummarySheet(_props: SummarySheetProps) {
  return null;
}
