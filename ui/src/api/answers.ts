// The shape of every value types.ts names for an answer, described once.
import type {
  ColumnMapping,
  DatasetSummary,
  DuplicateSample,
  ExportResult,
  HeaderInspection,
  ImportDuplicate,
  ImportInspection,
  ImportIssue,
  JournalMatch,
  PaperPage,
  PaperRow,
  PaperSample,
  ProjectInfo,
  ProjectOverview,
  ProjectSummary,
  RecentProject,
  ScreeningDecision,
  ScreeningDecisionPage,
  ScreeningRuleSummary,
  ScreeningRunResult,
  SourceFileSummary,
  SystemStatus,
  TopAuthor,
  TopJournal,
  TopPaper,
} from '../types';
import { count, fields, flag, list, nullable, pair, record, text, type Shape } from './shapes';

const year = nullable(count);

export const journalMatch = fields<JournalMatch>({
  journal: text,
  issn: text,
  papers: count,
  abdc2025: nullable(text),
  abs: nullable(text),
  ft50: flag,
  scopusIssn: nullable(text),
  citeScore: nullable(count),
  citeScoreQuartile: nullable(text),
  highestPercentile: nullable(text),
  snip: nullable(count),
  sjr: nullable(count),
  publisher: nullable(text),
  matchedBy: text,
});

const importIssue = fields<ImportIssue>({ kind: text, count, guidance: text });

const paperSample = fields<PaperSample>({
  title: text,
  authors: text,
  year,
  journal: text,
  citations: nullable(count),
  doi: text,
  issn: text,
});

export const datasetSummary = fields<DatasetSummary>({
  sourcePath: text,
  fileName: text,
  sourceFormat: text,
  confidence: text,
  totalRecords: count,
  readyRecords: count,
  mappedFields: count,
  uniqueJournals: count,
  matchedJournals: count,
  yearMin: year,
  yearMax: year,
  years: record(count),
  issues: list(importIssue),
  papers: list(paperSample),
  journals: list(journalMatch),
});

const sourceFileSummary = fields<SourceFileSummary>({
  fileName: text,
  sourceFormat: text,
  totalRecords: count,
  keptRecords: count,
  duplicateRecords: count,
});

const duplicateSample = fields<DuplicateSample>({
  fileName: text,
  title: text,
  year,
  journal: text,
  doi: text,
  matchedOn: text,
});

export const importInspection = fields<ImportInspection>({
  combined: datasetSummary,
  files: list(sourceFileSummary),
  duplicateRecords: count,
  duplicateSamples: list(duplicateSample),
});

const columnMapping = fields<ColumnMapping>({
  title: text,
  authors: text,
  year: text,
  journal: text,
  citations: text,
  doi: text,
  issn: text,
});

export const headerInspection = fields<HeaderInspection>({
  fileName: text,
  sourceFormat: text,
  headers: list(text),
  sample: list(text),
  detected: columnMapping,
  recognized: flag,
});

// A page row holds what a sample does.
const paperRow: Shape<PaperRow> = paperSample;

export const paperPage = fields<PaperPage>({ total: count, rows: list(paperRow) });

export const importDuplicate = fields<ImportDuplicate>({
  fileName: text,
  sourceRow: count,
  title: text,
  year,
  journal: text,
  doi: text,
  matchedOn: text,
  keptTitle: nullable(text),
  keptFile: nullable(text),
});

export const projectInfo = fields<ProjectInfo>({
  projectId: text,
  projectPath: text,
  projectName: text,
  recordCount: count,
  schemaVersion: count,
  sourceSha256: text,
  duplicatesSkipped: count,
  recordsSkipped: count,
});

export const projectOverview = fields<ProjectOverview>({ dataset: datasetSummary, project: projectInfo });

export const recentProject = fields<RecentProject>({
  projectId: text,
  projectName: text,
  projectPath: text,
  lastOpenedAt: text,
  available: flag,
});

export const screeningRuleSummary = fields<ScreeningRuleSummary>({
  ruleId: text,
  label: text,
  ruleJson: text,
  dataManifest: text,
  createdAt: text,
  included: count,
  excluded: count,
});

export const screeningRunResult = fields<ScreeningRunResult>({
  ruleId: text,
  label: text,
  included: count,
  excluded: count,
  excludedMissingJournal: count,
  createdAt: text,
  exclusionReasons: list(pair(text, count)),
});

const screeningDecision = fields<ScreeningDecision>({
  title: text,
  authors: text,
  year,
  journal: text,
  issn: text,
  doi: text,
  citations: nullable(count),
  decision: text,
  reason: text,
  qualifyingList: nullable(text),
  qualifyingGrade: nullable(text),
  matchMethod: text,
});

export const screeningDecisionPage = fields<ScreeningDecisionPage>({ total: count, rows: list(screeningDecision) });

export const exportResult = fields<ExportResult>({ destinationPath: text, recordCount: count });

const topJournal = fields<TopJournal>({
  journal: text,
  papers: count,
  citations: count,
  abdc: nullable(text),
  abs: nullable(text),
  quartile: nullable(text),
  verified: flag,
});

const topPaper = fields<TopPaper>({ title: text, authors: text, year, journal: text, citations: count });

const topAuthor = fields<TopAuthor>({ author: text, papers: count, citations: count });

export const projectSummary = fields<ProjectSummary>({
  documents: count,
  yearMin: year,
  yearMax: year,
  sources: count,
  authors: count,
  totalCitations: count,
  averageCitations: count,
  citedShare: count,
  annualGrowth: nullable(count),
  documentsPerYear: record(count),
  topJournals: list(topJournal),
  topPapers: list(topPaper),
  topAuthors: list(topAuthor),
  abdcDistribution: list(pair(text, count)),
});

export const systemStatus = fields<SystemStatus>({
  appVersion: text,
  storageMode: text,
  processingMode: text,
  abdcEditions: list(text),
});
