import type { ViewId } from '../constants';
import type { DatasetSummary } from '../types';

export interface OverviewSheetProps {
  setView: (view: ViewId) => void;
  dataset: DatasetSummary | null;
  openImport: () => void;
}

export function OverviewSheet(_props: OverviewSheetProps) {
  return null;
}
