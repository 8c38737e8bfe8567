import { afterEach, describe, expect, it, vi } from 'vitest';
import { UNKNOWN_FORM } from './bridge';
import {
  getSystemStatus,
  getTitleMatching,
  inspectHeaders,
  listPapers,
  listRecentProjects,
  loadPrismaReport,
  projectSummary,
  writeTextFile,
} from './commands';

function answerWith(value: unknown) {
  const postMessage = vi.fn(async () => JSON.stringify({ ok: value }));
  window.webkit = { messageHandlers: { invoke: { postMessage } } };
}

afterEach(() => {
  delete window.webkit;
});

const project = { projectPath: '/p.corvane' };
const page = { ...project, query: '', limit: 50, offset: 0 };
const row = { title: 'T', authors: 'A', year: 2020, journal: 'J', citations: null, doi: '', issn: '' };
const status = { appVersion: '1', storageMode: 'local', processingMode: 'local', abdcEditions: ['2025'] };
const summary = {
  documents: 1,
  yearMin: 2020,
  yearMax: 2020,
  sources: 1,
  authors: 1,
  totalCitations: 0,
  averageCitations: 0,
  citedShare: 0,
  annualGrowth: null,
  documentsPerYear: { '2020': 1 },
  topJournals: [],
  topPapers: [],
  topAuthors: [],
  abdcDistribution: [['A*', 1]],
};
const detected = { title: 'Title', authors: '', year: '', journal: '', citations: '', doi: '', issn: '' };
const header = { fileName: 'a.csv', sourceFormat: 'CSV', headers: ['Title'], sample: ['x'], detected, recognized: false };

describe('answers are checked where they arrive', () => {
  it.each([
    ['a page', () => listPapers(page), { total: 1, rows: [row] }],
    ['nothing', () => writeTextFile({ path: '/a', contents: '' }), null],
    ['a stored text', () => loadPrismaReport(project), '{}'],
    ['no stored text', () => loadPrismaReport(project), null],
    ['a summary', () => projectSummary(project), summary],
    ['a header list', () => inspectHeaders({ paths: ['/a.csv'] }), [header]],
  ])('passes %s as it came', async (_, call, value) => {
    answerWith(value);
    await expect(call()).resolves.toEqual(value);
  });

  it.each([
    ['a page without rows', () => listPapers(page), { total: 1 }, 'answer.rows'],
    ['a year as text', () => listPapers(page), { total: 1, rows: [{ ...row, year: '2020' }] }, 'answer.rows[0].year'],
    ['a missing text field', () => listPapers(page), { total: 1, rows: [{ ...row, doi: undefined }] }, 'answer.rows[0].doi'],
    ['a list as an object', () => listRecentProjects(), {}, 'answer'],
    ['a level as text', () => getTitleMatching(), '2', 'answer'],
    ['a count that is no number', () => getTitleMatching(), null, 'answer'],
    ['editions that are not texts', () => getSystemStatus(), { ...status, abdcEditions: [2025] }, 'answer.abdcEditions[0]'],
    ['a year count as text', () => projectSummary(project), { ...summary, documentsPerYear: { '2020': '1' } }, 'answer.documentsPerYear["2020"]'],
    ['a grade pair cut short', () => projectSummary(project), { ...summary, abdcDistribution: [['A*']] }, 'answer.abdcDistribution[0]'],
    ['a mapping that is missing', () => inspectHeaders({ paths: ['/a.csv'] }), [{ ...header, detected: null }], 'answer[0].detected'],
    ['a report as an object', () => loadPrismaReport(project), { identified: 1 }, 'answer'],
  ])('refuses %s with the unknown-form error', async (_, call, value, where) => {
    answerWith(value);
    const failure = await (call() as Promise<unknown>).then(
      () => null,
      (reason: unknown) => reason,
    );
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(UNKNOWN_FORM);
    expect(String((failure as Error).cause)).toMatch(new RegExp(`: ${where.replace(/[[\].*"]/g, '\\$&')}$`));
  });

  it('passes a command failure on as its sentence', async () => {
    window.webkit = {
      messageHandlers: { invoke: { postMessage: async () => JSON.stringify({ err: 'The project is gone.' }) } },
    };
    await expect(listPapers(page)).rejects.toBe('The project is gone.');
  });
});
