// Pure pieces of the Papers sheet.
import { PAPER_PAGE_SIZE } from '../constants';
import { formatCount } from '../format';
import type { ImportDuplicate, PaperPage, PaperSample } from '../types';

export type PaperSort = 'source' | 'year' | 'citations' | 'title';

export const PAPER_SORTS: { key: PaperSort; text: string }[] = [
  { key: 'source', text: 'Source order' },
  { key: 'year', text: 'Newest first' },
  { key: 'citations', text: 'Most cited' },
  { key: 'title', text: 'Title A–Z' },
];

// The saved order is the back-end's default and is asked for with null.
export function paperSortArgument(sort: PaperSort): string | null {
  return sort === 'source' ? null : sort;
}

// The samples view searches what it holds: title, authors and journal, not the DOI.
export function matchingSamples(samples: PaperSample[], query: string): PaperSample[] {
  const needle = query.toLowerCase();
  if (needle === '') return samples;
  return samples.filter((sample) =>
    `${sample.title ?? ''} ${sample.authors ?? ''} ${sample.journal ?? ''}`.toLowerCase().includes(needle),
  );
}

export function pageFooter(page: PaperPage, offset: number): string {
  const first = page.rows.length === 0 ? 0 : offset + 1;
  const last = offset + page.rows.length;
  return `Showing ${first}–${last} of ${formatCount(page.total)} records`;
}

export function pageNumber(offset: number): number {
  return Math.floor(offset / PAPER_PAGE_SIZE) + 1;
}

export function previousOffset(offset: number): number {
  return Math.max(0, offset - PAPER_PAGE_SIZE);
}

export function hasNextPage(offset: number, total: number): boolean {
  return offset + PAPER_PAGE_SIZE < total;
}

export function removedLine(duplicate: ImportDuplicate): string {
  const year = duplicate.year === null || duplicate.year === undefined ? '—' : String(duplicate.year);
  const doi = duplicate.doi ? duplicate.doi : 'no DOI';
  return `${duplicate.fileName} · row ${duplicate.sourceRow} · ${year} · ${doi} · ${duplicate.matchedOn}`;
}

// `counted`: the open project was read again, so its counts include the record.
export function restoredMessage(title: string, counted: boolean): string {
  const restored = `“${title}” restored into the dataset.`;
  return counted ? restored : `${restored} Reopen the project to see it in the record count.`;
}
