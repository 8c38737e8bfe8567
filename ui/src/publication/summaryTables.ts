// The tables of the Summary sheet as plain rows, and the texts they are
// copied and saved as. Shared by the sheet and the publication pack.
import { formatCount } from '../format';
import type { ProjectSummary } from '../types';

export type Cell = string | number;
export type Row = Cell[];

// d decimals, halves away from zero, "—" for a value that is not finite.
// Rounds the number as it is written (12.35 gives 12.4), never shows "-0.0".
export function fixed(value: number | null | undefined, decimals = 1): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '—';
  const text = new Intl.NumberFormat('en-US', {
    useGrouping: false,
    minimumFractionDigits: decimals,
    maximumFractionDigits: decimals,
  }).format(value);
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

// Digits only, no grouping: what goes into copied and saved text.
export function plain(value: Cell): string {
  return typeof value === 'number' ? String(value) : value;
}

// On screen numbers carry the locale's grouping; texts stay as they are.
export function grouped(value: Cell): string {
  return typeof value === 'number' ? formatCount(value) : value;
}

// A table's columns, named once: its copied and saved text heads every column,
// its table on screen only those shown in a cell of their own (a paper's
// authors show under its title).
export interface Column {
  label: string;
  ownCell?: false;
}

export function columnLabels(columns: readonly Column[]): string[] {
  return columns.map((column) => column.label);
}

export function screenHeadings(columns: readonly Column[]): string[] {
  return columns.filter((column) => column.ownCell !== false).map((column) => column.label);
}

const named = (...labels: string[]): Column[] => labels.map((label) => ({ label }));

export function timespan(summary: ProjectSummary): string {
  const year = (y: number | null) => (y === null ? '—' : String(y));
  return `${year(summary.yearMin)}–${year(summary.yearMax)}`;
}

export const MAIN_INFORMATION_COLUMNS = named('Measure', 'Value');

export function mainInformationRows(summary: ProjectSummary): Row[] {
  const rows: Row[] = [
    ['Timespan', timespan(summary)],
    ['Documents', summary.documents],
    ['Sources (journals)', summary.sources],
    ['Authors', summary.authors],
    ['Total citations', summary.totalCitations],
    ['Average citations per document', fixed(summary.averageCitations, 2)],
    ['Documents with at least one citation', `${fixed(summary.citedShare)}%`],
  ];
  if (summary.annualGrowth !== null) rows.push(['Annual growth rate', `${fixed(summary.annualGrowth)}%`]);
  return rows;
}

// Oldest year first, negative years included.
export function yearEntries(summary: ProjectSummary): [string, number][] {
  return Object.entries(summary.documentsPerYear).sort((a, b) => Number(a[0]) - Number(b[0]));
}

export const YEAR_COLUMNS = named('Year', 'Documents');

export function yearRows(summary: ProjectSummary): Row[] {
  return yearEntries(summary).map(([year, count]) => [year, count]);
}

export function gradeShare(papers: number, documents: number): string {
  return fixed((papers / documents) * 100);
}

export const GRADE_COLUMNS = named('Grade', 'Papers', 'Share %');

export function gradeRows(summary: ProjectSummary): Row[] {
  return summary.abdcDistribution.map(([grade, papers]) => [grade, papers, gradeShare(papers, summary.documents)]);
}

export const SOURCE_COLUMNS = named('Journal', 'Papers', 'Citations', 'ABDC', 'ABS', 'Quartile');

export function sourceRows(summary: ProjectSummary): Row[] {
  return summary.topJournals.map((j) => [j.journal, j.papers, j.citations, j.abdc ?? '', j.abs ?? '', j.quartile ?? '']);
}

export const PAPER_COLUMNS: Column[] = [
  { label: 'Title' },
  { label: 'Authors', ownCell: false },
  ...named('Year', 'Journal', 'Citations'),
];

export function paperRows(summary: ProjectSummary): Row[] {
  return summary.topPapers.map((p) => [p.title, p.authors, p.year === null ? '' : p.year, p.journal, p.citations]);
}

export const AUTHOR_COLUMNS = named('Author', 'Papers', 'Citations');

export function authorRows(summary: ProjectSummary): Row[] {
  return summary.topAuthors.map((a) => [a.author, a.papers, a.citations]);
}

// Tab-separated, nothing quoted or escaped, no line feed after the last line.
export function tsvText(header: string[], rows: Row[]): string {
  return [header, ...rows].map((line) => line.map(plain).join('\t')).join('\n');
}

function csvCell(cell: Cell): string {
  const text = plain(cell);
  return /[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// Comma-separated; a cell holding a quote, a comma or a line feed is quoted.
export function csvText(header: string[], rows: Row[]): string {
  return [header, ...rows].map((line) => line.map(csvCell).join(',')).join('\n');
}
