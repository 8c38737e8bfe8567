import { describe, expect, it } from 'vitest';
import type { ImportDuplicate, PaperSample } from '../types';
import {
  hasNextPage,
  matchingSamples,
  pageFooter,
  pageNumber,
  paperSortArgument,
  previousOffset,
  removedLine,
  restoredMessage,
} from './papers';

const sample = (title: string, authors: string, journal: string, doi: string): PaperSample => ({
  title,
  authors,
  year: null,
  journal,
  citations: null,
  doi,
  issn: '',
});

describe('papers', () => {
  it('searches samples by title, authors and journal, never the DOI', () => {
    const samples = [sample('Alpha study', 'Doe J.', 'Accounting Review', '10.1/zeta'), sample('Beta', 'Roe R.', 'Finance', '')];
    expect(matchingSamples(samples, '')).toBe(samples);
    expect(matchingSamples(samples, 'ALPHA')).toEqual([samples[0]]);
    expect(matchingSamples(samples, 'roe')).toEqual([samples[1]]);
    expect(matchingSamples(samples, 'finance')).toEqual([samples[1]]);
    expect(matchingSamples(samples, 'zeta')).toEqual([]);
    // The joined text has single spaces between the parts.
    expect(matchingSamples(samples, 'study doe')).toEqual([samples[0]]);
  });

  it('numbers the footer and the pages', () => {
    const rows = (n: number) => Array.from({ length: n }, () => sample('t', '', '', ''));
    expect(pageFooter({ total: 51, rows: rows(50) }, 0)).toBe('Showing 1–50 of 51 records');
    expect(pageFooter({ total: 51, rows: rows(1) }, 50)).toBe('Showing 51–51 of 51 records');
    expect(pageFooter({ total: 0, rows: [] }, 0)).toBe('Showing 0–0 of 0 records');
    expect(pageFooter({ total: 1234, rows: rows(50) }, 1200)).toBe(
      `Showing 1201–1250 of ${new Intl.NumberFormat().format(1234)} records`,
    );
    expect([pageNumber(0), pageNumber(50), pageNumber(100)]).toEqual([1, 2, 3]);
    expect([previousOffset(0), previousOffset(50), previousOffset(120)]).toEqual([0, 0, 70]);
    expect([hasNextPage(0, 50), hasNextPage(0, 51), hasNextPage(50, 51)]).toEqual([false, true, false]);
  });

  it('sends the source order as null', () => {
    expect(['source', 'year', 'citations', 'title'].map((s) => paperSortArgument(s as never))).toEqual([
      null,
      'year',
      'citations',
      'title',
    ]);
  });

  it('writes the removed line and the restore message', () => {
    const duplicate: ImportDuplicate = {
      fileName: 'wos.txt',
      sourceRow: 12,
      title: 'Beta',
      year: null,
      journal: 'J',
      doi: '',
      matchedOn: 'Same title and year',
      keptTitle: null,
      keptFile: null,
    };
    expect(removedLine(duplicate)).toBe('wos.txt · row 12 · — · no DOI · Same title and year');
    expect(removedLine({ ...duplicate, year: 2020, doi: '10.1/x' })).toBe('wos.txt · row 12 · 2020 · 10.1/x · Same title and year');
    expect(restoredMessage('Beta', true)).toBe('“Beta” restored into the dataset.');
    expect(restoredMessage('Beta', false)).toBe(
      '“Beta” restored into the dataset. Reopen the project to see it in the record count.',
    );
  });
});
