import type { ProjectInfo } from '../types';

export interface ExportSheetProps {
  project: ProjectInfo | null;
}

export function ExportSheet(_props: ExportSheetProps) {
  return null;
}
