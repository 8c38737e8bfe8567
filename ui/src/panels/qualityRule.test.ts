import { describe, expect, it } from 'vitest';
import { buildLabel, buildRule, defaultRuleSettings, qualifiedBy, splitList, yearNumber, type RuleSettings } from './qualityRule';

function settings(change: (s: RuleSettings) => void): RuleSettings {
  const s = defaultRuleSettings();
  change(s);
  return s;
}

describe('quality rule of the panel', () => {
  it('with the defaults sends ABDC 2025 at A and nothing else', () => {
    const s = defaultRuleSettings();
    expect(buildRule(s)).toEqual({
      abdc: { edition: '2025', minGrade: 'A' },
      abs: null,
      scopus: null,
      ft50: false,
      yearFrom: null,
      yearTo: null,
      documentTypes: [],
      languages: [],
    });
    expect(buildLabel(s)).toBe('ABDC 2025 ≥ A');
  });

  it('splits list texts at commas, dropping empty pieces', () => {
    expect(splitList('Article, Review')).toEqual(['Article', 'Review']);
    expect(splitList('Article,, Review ,')).toEqual(['Article', 'Review']);
    expect(splitList(' , ')).toEqual([]);
    expect(splitList('a,A,a')).toEqual(['a', 'A', 'a']);
  });

  it.each([
    ['2015', 2015],
    [' 2015 ', 2015],
    ['   ', 0],
    ['2015.5', 2015.5],
    ['+2e3', 2000],
    ['abc', Number.NaN],
    ['0x7df', Number.NaN],
    ['Infinity', Number.NaN],
  ])('reads the year text %j as %j', (text, value) => {
    expect(yearNumber(text)).toBe(value);
  });

  it('sends unreadable years as null and blanks as 0 in the request text', () => {
    const s = settings((x) => {
      x.years = { on: true, from: 'abc', to: '  ' };
    });
    expect(JSON.parse(JSON.stringify(buildRule(s)))).toMatchObject({ yearFrom: null, yearTo: 0 });
    expect(buildLabel(s)).toBe('abc–' + '  ' + ' · ABDC 2025 ≥ A');
  });

  it('composes the label from every row that applies', () => {
    const s = settings((x) => {
      x.years = { on: true, from: '2015', to: '2024' };
      x.languages = { on: true, text: 'English, German' };
      x.abdc = { on: true, edition: '2022', grade: 'B' };
      x.ft50 = { on: true };
    });
    expect(buildLabel(s)).toBe('2015–2024 · English/German · ABDC 2022 ≥ B or FT50');
    expect(buildRule(s)).toMatchObject({ yearFrom: 2015, yearTo: 2024, languages: ['English', 'German'], ft50: true });
  });

  it.each<[string, (s: RuleSettings) => void, string]>([
    [
      'the required pieces apart and the lists as alternatives',
      (x) => {
        x.years = { on: true, from: '2015', to: '2017' };
        x.documentTypes = { on: true, text: 'Article, Review' };
        x.abs = { on: true, grade: '3' };
      },
      '2015–2017 · Article/Review · ABDC 2025 ≥ A or ABS ≥ 3',
    ],
    [
      'only required pieces',
      (x) => {
        x.documentTypes = { on: true, text: 'Article' };
        x.languages = { on: true, text: 'English' };
        x.abdc.on = false;
      },
      'Article · English',
    ],
    [
      'only lists',
      (x) => {
        x.scopus = { on: true, quartile: 'Q1' };
        x.ft50 = { on: true };
      },
      'ABDC 2025 ≥ A or Scopus ≥ Q1 or FT50',
    ],
  ])('labels %s', (_, change, label) => {
    expect(buildLabel(settings(change))).toBe(label);
  });

  it('leaves out empty pieces and keeps the values of rows switched off', () => {
    const s = settings((x) => {
      x.years = { on: true, from: '2015', to: '' };
      x.documentTypes = { on: true, text: '' };
      x.abdc = { on: false, edition: '2019', grade: 'C' };
      x.abs = { on: true, grade: '4*' };
      x.scopus = { on: true, quartile: 'Q1' };
    });
    expect(buildLabel(s)).toBe('2015–… · ABS ≥ 4* or Scopus ≥ Q1');
    expect(buildRule(s)).toMatchObject({
      abdc: null,
      abs: { minGrade: '4*' },
      scopus: { minQuartile: 'Q1' },
      yearFrom: 2015,
      yearTo: null,
      documentTypes: [],
    });
    expect(buildLabel(settings((x) => (x.years = { on: true, from: '', to: '2024' })))).toBe('…–2024 · ABDC 2025 ≥ A');
    expect(buildLabel(settings((x) => (x.abdc.on = false)))).toBe('');
  });

  it('names the qualifying list and grade', () => {
    expect(qualifiedBy('FT50', 'FT50')).toBe('FT50 FT50');
    expect(qualifiedBy('ABDC 2025', null)).toBe('ABDC 2025 ');
    expect(qualifiedBy(null, null)).toBe('—');
  });
});
