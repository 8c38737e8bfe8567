import { describe, expect, it } from 'vitest';
import {
  AUTHOR_COLUMNS,
  authorRows,
  columnLabels,
  csvText,
  fixed,
  GRADE_COLUMNS,
  gradeRows,
  MAIN_INFORMATION_COLUMNS,
  mainInformationRows,
  PAPER_COLUMNS,
  paperRows,
  screenHeadings,
  SOURCE_COLUMNS,
  sourceRows,
  tsvText,
  YEAR_COLUMNS,
  yearRows,
} from './summaryTables';
import { sampleSummary } from './sampleSummary';

describe('number forms', () => {
  it.each([
    [45.25, 1, '45.3'],
    [3.14159, 2, '3.14'],
    [100 / 3, 1, '33.3'],
    [12.35, 1, '12.4'],
    [-2.25, 1, '-2.3'],
    [-0.04, 1, '0.0'],
    [1234567.891, 1, '1234567.9'],
    [Number.NaN, 1, '—'],
    [Number.POSITIVE_INFINITY, 2, '—'],
  ])('fixed(%d, %d) is %s', (value, decimals, text) => {
    expect(fixed(value, decimals)).toBe(text);
  });
});

describe('summary tables', () => {
  it('main information leaves out the growth row when it is null', () => {
    const rows = mainInformationRows(sampleSummary());
    expect(rows).toEqual([
      ['Timespan', '2019–2021'],
      ['Documents', 3],
      ['Sources (journals)', 2],
      ['Authors', 1234],
      ['Total citations', 1234],
      ['Average citations per document', '3.14'],
      ['Documents with at least one citation', '45.3%'],
      ['Annual growth rate', '0.0%'],
    ]);
    const without = mainInformationRows(sampleSummary({ annualGrowth: null, yearMin: null, yearMax: null }));
    expect(without).toHaveLength(7);
    expect(without[0]).toEqual(['Timespan', '—–—']);
    expect(tsvText(['Measure', 'Value'], without)).not.toContain('growth');
  });

  it('years run oldest first, grade shares have one decimal', () => {
    const s = sampleSummary();
    expect(yearRows(s)).toEqual([
      ['-5', 1],
      ['2019', 1],
      ['2021', 1],
    ]);
    expect(gradeRows(s)).toEqual([
      ['A', 1, '33.3'],
      ['Not listed', 2, '66.7'],
    ]);
  });

  it('copies as plain tab-separated text without quoting', () => {
    const s = sampleSummary();
    expect(tsvText(['Measure', 'Value'], mainInformationRows(s).slice(3, 5))).toBe(
      'Measure\tValue\nAuthors\t1234\nTotal citations\t1234',
    );
    expect(tsvText(['Journal', 'Papers'], [['A "b", c', 2]])).toBe('Journal\tPapers\nA "b", c\t2');
  });

  it('saves CSV quoting only quotes, commas and line feeds', () => {
    const s = sampleSummary();
    expect(csvText(columnLabels(SOURCE_COLUMNS), sourceRows(s))).toBe(
      'Journal,Papers,Citations,ABDC,ABS,Quartile\n"Journal, with ""comma""",2,1000,A,,Q1',
    );
    expect(csvText(columnLabels(PAPER_COLUMNS), paperRows(s))).toBe(
      'Title,Authors,Year,Journal,Citations\n"Line\nfeed",,,Carriage\rreturn,7',
    );
  });

  it('heads the screen tables with the columns shown in a cell of their own', () => {
    expect(screenHeadings(SOURCE_COLUMNS)).toEqual(['Journal', 'Papers', 'Citations', 'ABDC', 'ABS', 'Quartile']);
    expect(screenHeadings(PAPER_COLUMNS)).toEqual(['Title', 'Year', 'Journal', 'Citations']);
    expect(screenHeadings(AUTHOR_COLUMNS)).toEqual(['Author', 'Papers', 'Citations']);
  });

  it.each([
    ['main information', MAIN_INFORMATION_COLUMNS, mainInformationRows],
    ['years', YEAR_COLUMNS, yearRows],
    ['grades', GRADE_COLUMNS, gradeRows],
    ['sources', SOURCE_COLUMNS, sourceRows],
    ['papers', PAPER_COLUMNS, paperRows],
    ['authors', AUTHOR_COLUMNS, authorRows],
  ])('gives every %s row one cell per column', (_, columns, rows) => {
    for (const row of rows(sampleSummary())) expect(row).toHaveLength(columns.length);
  });
});
