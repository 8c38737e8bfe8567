import type { ViewId } from '../constants';
import type { DatasetSummary, ProjectInfo } from '../types';

export interface PrismaSheetProps {
  project: ProjectInfo | null;
  dataset: DatasetSummary | null;
  setView: (view: ViewId) => void;
}

export function PrismaSheet(_props: PrismaSheetProps) {
  return null;
}
