// Pure pieces of the import studio: what it sends, proposes and writes.
import { formatCount } from '../format';
import type { ColumnMapping, DuplicateSample, HeaderInspection, ImportIssue, SourceFileSummary } from '../types';

export type ImportStep = 'choose' | 'recognised' | 'save' | 'mapping';

export const INSPECT_FAILED = 'These files could not be read. Try a Scopus, Web of Science or BibTeX export.';
export const SAVE_FAILED = 'The project could not be saved. Please choose another location.';

export const OPEN_FILTERS = [
  { name: 'All supported exports', extensions: ['csv', 'xlsx', 'xlsm', 'xls', 'ods', 'txt', 'tsv', 'bib', 'bibtex'] },
  { name: 'All files', extensions: ['*'] },
];

export const PROJECT_FILTERS = [{ name: 'Corvane Project', extensions: ['corvane'] }];

export const STEP_HEADINGS: Record<ImportStep, string> = {
  choose: 'Add research data',
  recognised: 'Dataset recognized',
  save: 'Create your Corvane project',
  mapping: 'Create your Corvane project',
};

// The fields of the column-matching form, in the order shown.
export const MAPPING_FIELDS: { key: keyof ColumnMapping; label: string; required: boolean }[] = [
  { key: 'title', label: 'Title', required: true },
  { key: 'authors', label: 'Authors', required: false },
  { key: 'year', label: 'Year', required: false },
  { key: 'journal', label: 'Journal / source', required: false },
  { key: 'citations', label: 'Citations', required: false },
  { key: 'doi', label: 'DOI', required: false },
  { key: 'issn', label: 'ISSN', required: false },
];

// The open dialog answers nothing, one path or a list of paths.
export function pathList(answer: unknown): string[] {
  if (typeof answer === 'string') return [answer];
  if (Array.isArray(answer)) return answer.filter((item): item is string => typeof item === 'string');
  return [];
}

// Exactly the seven keys, in their order, whatever else the source carries.
export function mappingOf(source: Partial<Record<keyof ColumnMapping, unknown>> | null | undefined): ColumnMapping {
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    title: text(source?.title),
    authors: text(source?.authors),
    year: text(source?.year),
    journal: text(source?.journal),
    citations: text(source?.citations),
    doi: text(source?.doi),
    issn: text(source?.issn),
  };
}

// Files read by their tags report no header row and cannot be matched.
export function firstWithHeaders(list: unknown): HeaderInspection | null {
  if (!Array.isArray(list)) return null;
  for (const entry of list) {
    if (entry && typeof entry === 'object' && Array.isArray((entry as HeaderInspection).headers)) {
      if ((entry as HeaderInspection).headers.length > 0) return entry as HeaderInspection;
    }
  }
  return null;
}

// Issues of a successful inspection that matching columns by hand mends:
// files read without a year or an authors column.
export const COLUMN_ISSUE_KINDS = ['Unrecognized year column', 'Unrecognized authors column'];

export function offersColumnMatching(issues: ImportIssue[]): boolean {
  return issues.some((issue) => COLUMN_ISSUE_KINDS.includes(issue.kind));
}

// The file to match columns for after a successful inspection: the first
// whose proposal lacks the year or the authors, else the first with headers.
export function firstNeedingColumns(list: unknown): HeaderInspection | null {
  if (Array.isArray(list)) {
    const lacking = list.filter(
      (entry) => firstWithHeaders([entry]) !== null && (!entry.detected?.year || !entry.detected?.authors),
    );
    if (lacking.length > 0) return lacking[0] as HeaderInspection;
  }
  return firstWithHeaders(list);
}

export function headerOptionLabel(header: string, sample: string | undefined): string {
  if (typeof sample !== 'string' || sample === '') return header;
  return `${header} · e.g. ${Array.from(sample).slice(0, 28).join('')}`;
}

// The file's stem, whatever its kind: "refs.bib" proposes "refs.corvane". An
// ending with a blank in it is part of the name, not an extension.
export function proposedProjectName(fileName: string): string {
  const stem = fileName.replace(/\.[^.\s]+$/, '').replace(/[/:]/g, '-');
  return `${stem === '' ? 'Corvane Project' : stem}.corvane`;
}

export function issueTotal(issues: ImportIssue[]): number {
  return issues.reduce((sum, issue) => sum + issue.count, 0);
}

export function recognitionLine(fileName: string, totalRecords: number, duplicates: number): string {
  const base = `${fileName} · ${formatCount(totalRecords)} records`;
  return duplicates > 0 ? `${base} · ${formatCount(duplicates)} duplicates will be skipped` : base;
}

export function fileCardLine(file: SourceFileSummary): string {
  const base = `${file.sourceFormat} · ${formatCount(file.totalRecords)} rows · ${formatCount(file.keptRecords)} kept`;
  return file.duplicateRecords > 0 ? `${base} · ${formatCount(file.duplicateRecords)} duplicates skipped` : base;
}

export function duplicatesCaption(duplicates: number): string {
  const count = duplicates > 5 ? ` (first 5 of ${formatCount(duplicates)})` : '';
  return `Skipped duplicates${count} — the full list stays reviewable in the saved project`;
}

export function duplicateSampleLine(sample: DuplicateSample): string {
  const year = sample.year === null || sample.year === undefined ? '—' : String(sample.year);
  const journal = sample.journal ? sample.journal : '—';
  const doi = sample.doi ? sample.doi : 'no DOI';
  return `${year} · ${journal} · ${doi} · ${sample.matchedOn} · ${sample.fileName}`;
}
