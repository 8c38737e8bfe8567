// Pure pieces of the Overview sheet.
import type { DatasetSummary, ImportIssue } from '../types';

export interface YearRow {
  year: string;
  count: number;
  // Percent of the bar's width; never thinner than 2 so a small year stays visible.
  width: number;
}

export function yearRows(years: Record<string, number> | null | undefined): YearRow[] {
  const entries = Object.entries(years ?? {});
  entries.sort(([a], [b]) => {
    const byValue = Number(a) - Number(b);
    return Number.isNaN(byValue) ? a.localeCompare(b) : byValue;
  });
  const max = Math.max(1, ...entries.map(([, count]) => count));
  return entries.map(([year, count]) => ({ year, count, width: Math.max(2, (count / max) * 100) }));
}

export function issueSum(issues: ImportIssue[] | null | undefined): number {
  return (issues ?? []).reduce((sum, issue) => sum + issue.count, 0);
}

export function periodChip(dataset: DatasetSummary | null): string | null {
  if (!dataset) return null;
  const { yearMin, yearMax } = dataset;
  if (typeof yearMin !== 'number' || typeof yearMax !== 'number' || yearMin === 0 || yearMax === 0) return null;
  return `${yearMin}–${yearMax}`;
}
