import { describe, expect, it } from 'vitest';
import type { JournalMatch } from '../types';
import {
  deriveJournalRows,
  detailLine,
  editionsBundled,
  lineUnderTitle,
  movesWithoutChoosing,
  rankingCheck,
} from './journals';

function journal(name: string, fields: Partial<JournalMatch> = {}): JournalMatch {
  return {
    journal: name,
    issn: '',
    papers: 1,
    abdc2025: null,
    abs: null,
    ft50: false,
    scopusIssn: null,
    citeScore: null,
    citeScoreQuartile: null,
    highestPercentile: null,
    snip: null,
    sjr: null,
    publisher: null,
    matchedBy: 'Unmatched',
    ...fields,
  };
}

const names = (rows: JournalMatch[]) => rows.map((row) => row.journal);

describe('deriving the journal table', () => {
  const rows = [
    journal('Alpha', { papers: 12, abdc2025: 'B', citeScore: 0, issn: '0001-4826', matchedBy: 'ISSN' }),
    journal('Beta', { papers: 30, abdc2025: 'A*', citeScore: 4.5, publisher: 'Elsevier BV', matchedBy: 'Normalized title' }),
    journal('Gamma', { papers: 12, abs: '3', publisher: 'Wiley', ft50: true }),
    journal('Delta', { papers: 2, abdc2025: 'C', citeScore: 9.1 }),
    journal('Epsilon', { papers: 12, abdc2025: 'A', abs: '' }),
  ];

  it.each([
    ['papers', ['Beta', 'Alpha', 'Gamma', 'Epsilon', 'Delta']],
    ['abdc', ['Beta', 'Epsilon', 'Alpha', 'Delta', 'Gamma']],
    ['citescore', ['Delta', 'Beta', 'Alpha', 'Gamma', 'Epsilon']],
    ['name', ['Alpha', 'Beta', 'Delta', 'Epsilon', 'Gamma']],
  ] as const)('sorts by %s, ties in dataset order', (sort, expected) => {
    expect(names(deriveJournalRows(rows, '', 'all', sort))).toEqual(expected);
  });

  it.each([
    ['verified', ['Alpha']],
    ['unmatched', ['Delta', 'Epsilon', 'Gamma']],
    ['abdc', ['Alpha', 'Beta', 'Delta', 'Epsilon']],
    ['abs', ['Gamma']],
    ['ft50', ['Gamma']],
  ] as const)('filters %s', (filter, expected) => {
    expect(names(deriveJournalRows(rows, '', filter, 'name'))).toEqual(expected);
  });

  it('searches title, ISSN as held and publisher, trimmed and without case', () => {
    expect(names(deriveJournalRows(rows, '  ELSEVIER ', 'all', 'papers'))).toEqual(['Beta']);
    expect(names(deriveJournalRows(rows, '0001-4826', 'all', 'papers'))).toEqual(['Alpha']);
    expect(names(deriveJournalRows(rows, '00014826', 'all', 'papers'))).toEqual([]);
    expect(names(deriveJournalRows(rows, 'amm', 'all', 'papers'))).toEqual(['Gamma']);
  });

  it('collates names by the locale: accents and case after base letters', () => {
    const list = [journal('Économie'), journal('ecology'), journal('Zeta'), journal('Ecology')];
    expect(names(deriveJournalRows(list, '', 'all', 'name', new Intl.Collator('en')))).toEqual([
      'ecology',
      'Ecology',
      'Économie',
      'Zeta',
    ]);
  });

  it('leaves its input alone', () => {
    const copy = [...rows];
    deriveJournalRows(rows, '', 'all', 'name');
    expect(rows).toEqual(copy);
  });
});

describe('row texts', () => {
  it('writes the detail line with dashes and the shortest decimals', () => {
    expect(detailLine(journal('A', { issn: '00014826' }))).toBe(
      'ISSN 00014826 · FT50 No · CiteScore — · SNIP — · SJR — · Publisher unknown',
    );
    expect(detailLine(journal('A', { ft50: true, citeScore: 0, snip: 1.25, sjr: 0.5, publisher: 'Wiley' }))).toBe(
      'ISSN — · FT50 Yes · CiteScore 0 · SNIP 1.25 · SJR 0.5 · Wiley',
    );
    expect(detailLine(journal('A', { publisher: '' }))).toMatch(/ · Publisher unknown$/);
  });

  it('checks the ranking from how the journal was matched', () => {
    expect(rankingCheck('ISSN')).toEqual({
      verified: true,
      text: 'Verified',
      tooltip: "Identified by the journal's ISSN — safe to cite.",
    });
    expect(rankingCheck('Unmatched').text).toBe('Not listed');
    expect(rankingCheck('Normalized title').text).toBe('Check name');
    expect(lineUnderTitle('Unmatched', true)).toBe('Review required');
    expect(lineUnderTitle('ISSN', true)).toBe('Click to collapse');
    expect(lineUnderTitle('Normalized title', false)).toBe('Click for CiteScore, SNIP, SJR, ISSN…');
  });
});

describe('the ABDC editions named in the explainer', () => {
  it.each([
    [['2025', '2022', '2019'], 'Editions 2019, 2022 and 2025 are bundled'],
    [['2022', '2019', '2016', '2013', '2010'], 'Editions 2010, 2013, 2016, 2019 and 2022 are bundled'],
    [['2022'], 'Edition 2022 is bundled'],
    [[], 'No edition is bundled'],
  ])('%j', (editions, text) => {
    expect(editionsBundled(editions)).toBe(text);
  });
});

describe('keys on the closed title-matching select', () => {
  const plain = { altKey: false, ctrlKey: false, metaKey: false };
  // Moving keys only walk the options; the others open the list, choose, or leave.
  it.each([
    ['ArrowDown', plain, true],
    ['ArrowUp', plain, true],
    ['End', plain, true],
    ['PageDown', plain, true],
    ['e', plain, true],
    ['ArrowDown', { ...plain, altKey: true }, false],
    [' ', plain, false],
    ['Enter', plain, false],
    ['F4', plain, false],
    ['Tab', plain, false],
    ['c', { ...plain, ctrlKey: true }, false],
  ])('%s %o moves without choosing: %s', (key, modifiers, moves) => {
    expect(movesWithoutChoosing({ key, ...modifiers })).toBe(moves);
  });
});
