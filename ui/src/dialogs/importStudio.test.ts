import { describe, expect, it } from 'vitest';
import {
  duplicateSampleLine,
  duplicatesCaption,
  fileCardLine,
  firstNeedingColumns,
  firstWithHeaders,
  headerOptionLabel,
  mappingOf,
  offersColumnMatching,
  pathList,
  proposedProjectName,
  recognitionLine,
} from './importStudio';

const grouped = (n: number) => new Intl.NumberFormat().format(n);

describe('proposedProjectName', () => {
  it.each([
    ['scopus.csv', 'scopus.corvane'],
    ['data.CSV', 'data.corvane'],
    ['refs.xlsx', 'refs.corvane'],
    ['scopus_m.bib', 'scopus_m.corvane'],
    ['savedrecs.txt', 'savedrecs.corvane'],
    ['Review v1.2 export', 'Review v1.2 export.corvane'],
    ['.bib', 'Corvane Project.corvane'],
    ['twice.csv.csv', 'twice.csv.corvane'],
    ['3 source files', '3 source files.corvane'],
    ['.csv', 'Corvane Project.corvane'],
    ['', 'Corvane Project.corvane'],
    ['a/b:c.csv', 'a-b-c.corvane'],
    ['csv', 'csv.corvane'],
  ])('%j proposes %j', (fileName, expected) => {
    expect(proposedProjectName(fileName)).toBe(expected);
  });
});

describe('answers and records', () => {
  it('treats one path as a list of one and nothing as no choice', () => {
    expect(pathList('/a.csv')).toEqual(['/a.csv']);
    expect(pathList(['/a.csv', '/b.bib'])).toEqual(['/a.csv', '/b.bib']);
    expect(pathList(null)).toEqual([]);
    expect(pathList([])).toEqual([]);
  });

  it('sends exactly the seven mapping keys in their order', () => {
    const mapping = mappingOf({ issn: 'ISSN', title: 'Headline', documentType: 'Kind' } as never);
    expect(Object.keys(mapping)).toEqual(['title', 'authors', 'year', 'journal', 'citations', 'doi', 'issn']);
    expect(mapping).toEqual({ title: 'Headline', authors: '', year: '', journal: '', citations: '', doi: '', issn: 'ISSN' });
  });

  it('passes over files read by their tags', () => {
    const tagged = { fileName: 'a.bib', headers: [] };
    const sheet = { fileName: 'b.csv', headers: ['Headline'] };
    const other = { fileName: 'c.csv', headers: ['Name'] };
    expect(firstWithHeaders([tagged, sheet, other])).toBe(sheet);
    expect(firstWithHeaders([tagged])).toBeNull();
    expect(firstWithHeaders('nonsense')).toBeNull();
  });

  it('matches columns for the first file that lacks a year or authors, among files with headers', () => {
    const full = { title: 'Title', authors: 'Authors', year: 'Year', journal: '', citations: '', doi: '', issn: '' };
    const tagged = { fileName: 'a.bib', headers: [], detected: { ...full, year: '', authors: '' } };
    const complete = { fileName: 'b.csv', headers: ['Title'], detected: full };
    const noYear = { fileName: 'c.csv', headers: ['Title'], detected: { ...full, year: '' } };
    const noAuthors = { fileName: 'd.csv', headers: ['Title'], detected: { ...full, authors: '' } };
    expect(firstNeedingColumns([tagged, complete, noYear, noAuthors])).toBe(noYear);
    expect(firstNeedingColumns([complete, noAuthors])).toBe(noAuthors);
    expect(firstNeedingColumns([tagged, complete])).toBe(complete);
    expect(firstNeedingColumns('nonsense')).toBeNull();
  });

  it('offers column matching only for a missing year or authors column', () => {
    const issue = (kind: string) => ({ kind, count: 1, guidance: '' });
    expect(offersColumnMatching([issue('Duplicate records'), issue('Unrecognized year column')])).toBe(true);
    expect(offersColumnMatching([issue('Unrecognized authors column')])).toBe(true);
    expect(offersColumnMatching([issue('Unrecognized year'), issue('Missing source title')])).toBe(false);
    expect(offersColumnMatching([])).toBe(false);
  });
});

describe('texts', () => {
  it('labels a header with at most 28 characters of its sample', () => {
    expect(headerOptionLabel('Headline', 'Alpha')).toBe('Headline · e.g. Alpha');
    expect(headerOptionLabel('When', '')).toBe('When');
    expect(headerOptionLabel('Missing', undefined)).toBe('Missing');
    expect(headerOptionLabel('Long', 'x'.repeat(27) + 'éabc')).toBe(`Long · e.g. ${'x'.repeat(27)}é`);
  });

  it('writes the recognition and file lines with grouped counts', () => {
    expect(recognitionLine('scopus.csv', 1234, 0)).toBe(`scopus.csv · ${grouped(1234)} records`);
    expect(recognitionLine('2 source files', 4, 1)).toBe('2 source files · 4 records · 1 duplicates will be skipped');
    const file = { fileName: 'a.csv', sourceFormat: 'Scopus CSV', totalRecords: 4, keptRecords: 3, duplicateRecords: 0 };
    expect(fileCardLine(file)).toBe('Scopus CSV · 4 rows · 3 kept');
    expect(fileCardLine({ ...file, duplicateRecords: 1 })).toBe('Scopus CSV · 4 rows · 3 kept · 1 duplicates skipped');
  });

  it('names the count of duplicates only above five', () => {
    const tail = ' — the full list stays reviewable in the saved project';
    expect(duplicatesCaption(5)).toBe(`Skipped duplicates${tail}`);
    expect(duplicatesCaption(6)).toBe(`Skipped duplicates (first 5 of 6)${tail}`);
    expect(duplicatesCaption(1234)).toBe(`Skipped duplicates (first 5 of ${grouped(1234)})${tail}`);
  });

  it('fills missing year, journal and DOI of a duplicate sample', () => {
    const sample = { fileName: 'b.csv', title: 'T', year: 2021, journal: 'J', doi: '10.1/b', matchedOn: 'Same DOI' };
    expect(duplicateSampleLine(sample)).toBe('2021 · J · 10.1/b · Same DOI · b.csv');
    expect(duplicateSampleLine({ ...sample, year: null, journal: '', doi: '', matchedOn: 'Same title and year' })).toBe(
      '— · — · no DOI · Same title and year · b.csv',
    );
  });
});
