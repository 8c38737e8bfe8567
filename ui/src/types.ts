// Values the back-end returns, as far as the page reads them, and the rule it
// screens by.

export interface JournalMatch {
  journal: string;
  issn: string;
  papers: number;
  abdc2025: string | null;
  abs: string | null;
  ft50: boolean;
  scopusIssn: string | null;
  citeScore: number | null;
  citeScoreQuartile: string | null;
  highestPercentile: string | null;
  snip: number | null;
  sjr: number | null;
  publisher: string | null;
  matchedBy: string;
}

export interface ImportIssue {
  kind: string;
  count: number;
  guidance: string;
}

// A record as the import read it; texts are empty when absent.
export interface PaperSample {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  citations: number | null;
  doi: string;
  issn: string;
}

export interface SourceFileSummary {
  fileName: string;
  sourceFormat: string;
  totalRecords: number;
  keptRecords: number;
  duplicateRecords: number;
}

export interface DuplicateSample {
  fileName: string;
  title: string;
  year: number | null;
  journal: string;
  doi: string;
  matchedOn: string;
}

export interface ImportInspection {
  combined: DatasetSummary;
  files: SourceFileSummary[];
  duplicateRecords: number;
  duplicateSamples: DuplicateSample[];
}

// The seven core fields the column-matching form offers, each the name of a
// header cell or empty when the file lacks the field.
export interface ColumnMapping {
  title: string;
  authors: string;
  year: string;
  journal: string;
  citations: string;
  doi: string;
  issn: string;
}

export interface HeaderInspection {
  fileName: string;
  sourceFormat: string;
  headers: string[];
  sample: string[];
  detected: ColumnMapping;
  recognized: boolean;
}

export interface PaperRow {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  citations: number | null;
  doi: string;
  issn: string;
}

export interface PaperPage {
  total: number;
  rows: PaperRow[];
}

export interface ImportDuplicate {
  fileName: string;
  sourceRow: number;
  title: string;
  year: number | null;
  journal: string;
  doi: string;
  matchedOn: string;
  keptTitle: string | null;
  keptFile: string | null;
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
  issues: ImportIssue[];
  papers: PaperSample[];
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

// The rule of a screening run, as the page sends it.
export interface QualityRule {
  abdc: { edition: string; minGrade: string } | null;
  abs: { minGrade: string } | null;
  scopus: { minQuartile: string } | null;
  ft50: boolean;
  yearFrom: number | null;
  yearTo: number | null;
  documentTypes: string[];
  languages: string[];
}

export interface ScreeningRuleSummary {
  ruleId: string;
  label: string;
  ruleJson: string;
  dataManifest: string;
  createdAt: string;
  included: number;
  excluded: number;
}

export interface ScreeningRunResult {
  ruleId: string;
  label: string;
  included: number;
  excluded: number;
  excludedMissingJournal: number;
  createdAt: string;
  exclusionReasons: [string, number][];
}

export interface ScreeningDecision {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  issn: string;
  doi: string;
  citations: number | null;
  decision: string;
  reason: string;
  qualifyingList: string | null;
  qualifyingGrade: string | null;
  matchMethod: string;
}

export interface ScreeningDecisionPage {
  total: number;
  rows: ScreeningDecision[];
}

export interface ExportResult {
  destinationPath: string;
  recordCount: number;
}

export interface TopJournal {
  journal: string;
  papers: number;
  citations: number;
  abdc: string | null;
  abs: string | null;
  quartile: string | null;
  verified: boolean;
}

export interface TopPaper {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  citations: number;
}

export interface TopAuthor {
  author: string;
  papers: number;
  citations: number;
}

export interface ProjectSummary {
  documents: number;
  yearMin: number | null;
  yearMax: number | null;
  sources: number;
  authors: number;
  totalCitations: number;
  averageCitations: number;
  citedShare: number;
  annualGrowth: number | null;
  documentsPerYear: Record<string, number>;
  topJournals: TopJournal[];
  topPapers: TopPaper[];
  topAuthors: TopAuthor[];
  abdcDistribution: [string, number][];
}

export interface SystemStatus {
  appVersion: string;
  storageMode: string;
  processingMode: string;
  // The ABDC editions the build's lists hold grades for, newest first.
  abdcEditions: string[];
}

// How far the long command under way has come: null while the shell reports
// nothing under way (or has not been asked yet).
export type WorkProgress = { stage: 'reading' | 'finishing'; records: number } | null;

// An import being saved as a project, as the page shows it until it is done.
export interface SaveUnderWay {
  projectName: string;
  // Every record the inspection read, the total the reading counts up to.
  totalRecords: number;
  progress: WorkProgress;
}

// What saving a file the page composed came to: written under the chosen
// name, refused with the sentence why, or nothing at all (the dialog was
// cancelled, or there was nothing drawn to save).
export type SaveOutcome = { saved: string } | { failed: string } | null;
