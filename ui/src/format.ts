import type { DatasetSummary, ProjectInfo, SaveOutcome, SaveUnderWay } from './types';

// One formatter a locale: making one costs far more than using it, and a
// sheet shows many counts.
const countFormats = new Map<string | undefined, Intl.NumberFormat>();

// Counts use the user's locale grouping; a missing value shows as a dash.
export function formatCount(value: number | null | undefined, locale?: string): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '—';
  let format = countFormats.get(locale);
  if (!format) {
    format = new Intl.NumberFormat(locale);
    countFormats.set(locale, format);
  }
  return format.format(value);
}

// The switcher names the project when one is open, else the dataset's file.
export function switcherTitle(project: ProjectInfo | null, dataset: DatasetSummary | null): string {
  if (project) return project.projectName;
  if (dataset) return dataset.fileName;
  return 'No project open';
}

// The papers the open project holds. An inspection's record total also
// counts the duplicates and untitled rows it read, so it would shrink when the
// project is reopened; the rows saved are one figure in both states.
export function papersCount(dataset: DatasetSummary, project: ProjectInfo | null): number {
  return project ? project.recordCount : dataset.readyRecords;
}

export function switcherSubtitle(dataset: DatasetSummary | null, project: ProjectInfo | null, locale?: string): string {
  if (!dataset) return 'Open or import to begin';
  return `${formatCount(papersCount(dataset, project), locale)} imported records`;
}

// The first letter of each word, upper-cased: "Corvane Studio" gives "CS".
export function initials(text: string): string {
  return text
    .split(/\s+/)
    .filter((word) => word.length > 0)
    .map((word) => Array.from(word)[0].toUpperCase())
    .join('');
}

// A rejection shows as is when it is a sentence, else as the caller's fallback.
export function rejectionText(reason: unknown, fallback: string): string {
  return typeof reason === 'string' ? reason : fallback;
}

// A rejection shown as "its text": the sentence itself, else its text form.
export function reasonAsText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

// The name a project folder gets: its last path piece without ".corvane".
export function projectNameOf(projectPath: string): string {
  const piece = projectPath.split(/[\\/]/).filter((part) => part !== '').at(-1) ?? '';
  return piece.replace(/\.corvane$/i, '') || piece;
}

// The last path piece: the file name a save reports.
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).at(-1) ?? path;
}

// Records a save has read so far, at most the inspection's total; null
// before the first reading.
export function recordsRead({ progress, totalRecords }: SaveUnderWay): number | null {
  if (progress === null) return null;
  return progress.stage === 'finishing' ? totalRecords : Math.min(progress.records, totalRecords);
}

// How far a save has come, in records read of the total the inspection
// counted; before the first reading only that it is under way.
export function saveProgressText(save: SaveUnderWay, locale?: string): string {
  const read = recordsRead(save);
  if (read === null) return 'Starting to save…';
  const total = formatCount(save.totalRecords, locale);
  if (save.progress?.stage === 'finishing') return `All ${total} records read — finishing the project…`;
  return `${formatCount(read, locale)} of ${total} records read`;
}

// The line a save leaves behind: the file's name, or why there is none.
export function saveOutcomeText(outcome: SaveOutcome): string {
  if (outcome === null) return '';
  return 'saved' in outcome ? `Saved ${outcome.saved}.` : outcome.failed;
}
