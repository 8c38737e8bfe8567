// Values the back-end returns, as far as the page reads them.

export interface JournalMatch {
  [key: string]: unknown;
}

export interface DatasetSummary {
  sourcePath: string;
  fileName: string;
  sourceFormat: string;
  confidence: string;
  totalRecords: number;
  readyRecords: number;
  mappedFields: number;
  uniqueJournals: number;
  matchedJournals: number;
  yearMin: number | null;
  yearMax: number | null;
  years: Record<string, number>;
  issues: { kind: string; count: number; guidance: string }[];
  papers: Record<string, unknown>[];
  journals: JournalMatch[];
}

export interface ProjectInfo {
  projectId: string;
  projectPath: string;
  projectName: string;
  recordCount: number;
  schemaVersion: number;
  sourceSha256: string;
  duplicatesSkipped: number;
  recordsSkipped: number;
}

export interface ProjectOverview {
  dataset: DatasetSummary;
  project: ProjectInfo;
}

export interface RecentProject {
  projectId: string;
  projectName: string;
  projectPath: string;
  lastOpenedAt: string;
  available: boolean;
}
