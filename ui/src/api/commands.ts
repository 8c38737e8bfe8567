// One typed function per back-end command. The argument objects carry the
// back-end's own keys and go out exactly as given: a key left out is absent
// from the request, which the optional arguments (`sort`, `mapping`,
// `screeningRuleId`) treat as "none".
import type {
  ColumnMapping,
  DatasetSummary,
  ExportResult,
  HeaderInspection,
  ImportDuplicate,
  ImportInspection,
  PaperPage,
  ProjectInfo,
  ProjectOverview,
  ProjectSummary,
  QualityRule,
  RecentProject,
  ScreeningDecisionPage,
  ScreeningRuleSummary,
  ScreeningRunResult,
  SystemStatus,
} from '../types';
import * as answers from './answers';
import { invokeCommand, UNKNOWN_FORM } from './bridge';
import { giveWay } from './slicedJson';
import { count, list, misfitInSlices, nothing, nullable, text, type Shape } from './shapes';

type ProjectArgs = { projectPath: string };
type PageArgs = { query: string; sort?: string | null; limit: number; offset: number };

// Each command's arguments and answer, by the name the back-end knows it by.
interface CommandTable {
  open_project: [ProjectArgs, ProjectOverview];
  list_recent_projects: [null, RecentProject[]];
  register_recent_project: [ProjectArgs, RecentProject[]];
  forget_recent_project: [ProjectArgs, RecentProject[]];

  inspect_import: [{ path: string }, DatasetSummary];
  inspect_import_many: [{ paths: string[]; mapping?: ColumnMapping | null }, ImportInspection];
  inspect_headers: [{ paths: string[] }, HeaderInspection[]];
  commit_import: [{ sourcePath: string; projectPath: string }, ProjectInfo];
  commit_import_many: [{ sourcePaths: string[]; projectPath: string; mapping?: ColumnMapping | null }, ProjectInfo];
  list_import_duplicates: [ProjectArgs, ImportDuplicate[]];
  // Answers how many skipped duplicates are still not restored.
  restore_duplicate: [{ projectPath: string; fileName: string; sourceRow: number }, number];

  write_text_file: [{ path: string; contents: string }, null];
  write_binary_file: [{ path: string; bytes: number[] }, null];
  get_system_status: [null, SystemStatus];
  get_title_matching: [null, number];
  set_title_matching: [{ level: number }, number];

  list_papers: [ProjectArgs & PageArgs, PaperPage];
  project_summary: [ProjectArgs, ProjectSummary];
  export_dataset_csv: [
    {
      projectPath: string;
      destinationPath: string;
      includeRankings: boolean;
      includeOriginal: boolean;
      screeningRuleId?: string | null;
    },
    ExportResult,
  ];
  export_project_csv: [{ projectPath: string; destinationPath: string }, ExportResult];
  // The stored figures as the text they were saved as, or null.
  load_prisma_report: [ProjectArgs, string | null];
  save_prisma_report: [{ projectPath: string; reportJson: string }, null];
  apply_quality_screening: [{ projectPath: string; label: string; rule: QualityRule }, ScreeningRunResult];
  list_screening_rules: [ProjectArgs, ScreeningRuleSummary[]];
  list_screening_decisions: [ProjectArgs & PageArgs & { ruleId: string; decision: string }, ScreeningDecisionPage];
  // Answers the number of decisions written.
  export_screening_csv: [{ projectPath: string; ruleId: string; decision: string; destinationPath: string }, number];
}

type Name = keyof CommandTable;
type Args<N extends Name> = CommandTable[N][0];
type Answer<N extends Name> = CommandTable[N][1];
type Bare = { [N in Name]: Args<N> extends null ? N : never }[Name];

// What each command answers, checked as it arrives: an answer of another shape
// is a fault of the carrier or the back-end, and rejects like an answer that
// cannot be read at all (an Error, so the caller shows its own sentence).
const ANSWERS: { [N in Name]: Shape<Answer<N>> } = {
  open_project: answers.projectOverview,
  list_recent_projects: list(answers.recentProject),
  register_recent_project: list(answers.recentProject),
  forget_recent_project: list(answers.recentProject),
  inspect_import: answers.datasetSummary,
  inspect_import_many: answers.importInspection,
  inspect_headers: list(answers.headerInspection),
  commit_import: answers.projectInfo,
  commit_import_many: answers.projectInfo,
  list_import_duplicates: list(answers.importDuplicate),
  restore_duplicate: count,
  write_text_file: nothing,
  write_binary_file: nothing,
  get_system_status: answers.systemStatus,
  get_title_matching: count,
  set_title_matching: count,
  list_papers: answers.paperPage,
  project_summary: answers.projectSummary,
  export_dataset_csv: answers.exportResult,
  export_project_csv: answers.exportResult,
  load_prisma_report: nullable(text),
  save_prisma_report: nothing,
  apply_quality_screening: answers.screeningRunResult,
  list_screening_rules: list(answers.screeningRuleSummary),
  list_screening_decisions: answers.screeningDecisionPage,
  export_screening_csv: count,
};

async function checked<N extends Name>(name: N, request: Promise<unknown>): Promise<Answer<N>> {
  const answer = await request;
  const where = await misfitInSlices(ANSWERS[name], answer, giveWay);
  if (where !== null) throw new Error(UNKNOWN_FORM, { cause: `${name}: answer${where}` });
  return answer as Answer<N>;
}

function command<N extends Exclude<Name, Bare>>(name: N): (args: NonNullable<Args<N>>) => Promise<Answer<N>> {
  return (args) => checked(name, invokeCommand(name, args));
}

function bare<N extends Bare>(name: N): () => Promise<Answer<N>> {
  return () => checked(name, invokeCommand(name));
}

export const openProject = command('open_project');
export const listRecentProjects = bare('list_recent_projects');
export const registerRecentProject = command('register_recent_project');
export const forgetRecentProject = command('forget_recent_project');

export const inspectImport = command('inspect_import');
export const inspectImportMany = command('inspect_import_many');
export const inspectHeaders = command('inspect_headers');
export const commitImport = command('commit_import');
export const commitImportMany = command('commit_import_many');
export const listImportDuplicates = command('list_import_duplicates');
export const restoreDuplicate = command('restore_duplicate');

export const writeTextFile = command('write_text_file');
export const writeBinaryFile = command('write_binary_file');
export const getSystemStatus = bare('get_system_status');
export const getTitleMatching = bare('get_title_matching');
export const setTitleMatching = command('set_title_matching');

export const listPapers = command('list_papers');
export const projectSummary = command('project_summary');
export const exportDatasetCsv = command('export_dataset_csv');
export const exportProjectCsv = command('export_project_csv');
export const loadPrismaReport = command('load_prisma_report');
export const savePrismaReport = command('save_prisma_report');
export const applyQualityScreening = command('apply_quality_screening');
export const listScreeningRules = command('list_screening_rules');
export const listScreeningDecisions = command('list_screening_decisions');
export const exportScreeningCsv = command('export_screening_csv');
