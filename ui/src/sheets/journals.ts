// Pure pieces of the Journals sheet: the derived table and its texts.
import { formatCount } from '../format';
import type { JournalMatch } from '../types';

export type JournalFilter = 'all' | 'verified' | 'unmatched' | 'abdc' | 'abs' | 'ft50';
export type JournalSort = 'papers' | 'name' | 'abdc' | 'citescore';

export const TITLE_MATCHING_LEVELS: { level: number; text: string; hint: string }[] = [
  {
    level: 0,
    text: 'Exact only',
    hint: 'Titles must match character for character once punctuation is removed.',
  },
  {
    level: 1,
    text: 'Standard — “&” = “and”, ignore “The”',
    hint: 'Typographic differences are ignored. Recommended for most datasets.',
  },
  {
    level: 2,
    text: 'Extended — also ignore text after “:” (e.g. “… : JDBP”)',
    hint: 'Also matches PubMed-style titles carrying an abbreviation after a colon.',
  },
];

// What a screen reader hears once the project has been reopened at a level.
export function reopenedNotice(level: number): string {
  const choice = TITLE_MATCHING_LEVELS.find((entry) => entry.level === level);
  const name = choice ? choice.text.split(' ')[0].toLowerCase() : String(level);
  return `Title matching is now ${name}: the project was reopened and its journals matched again.`;
}

// Keys that move a closed select to another option without the list being
// opened and an option chosen: the arrows (Alt with an arrow opens the list),
// Home, End, Page Up and Down, and a typed letter that jumps to an option.
const MOVING_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

export function movesWithoutChoosing(key: { key: string; altKey: boolean; ctrlKey: boolean; metaKey: boolean }): boolean {
  if (key.altKey || key.ctrlKey || key.metaKey) return false;
  return MOVING_KEYS.has(key.key) || (key.key.length === 1 && key.key !== ' ');
}

// The count a search or a filter leaves in the table.
export function journalsShown(shown: number, all: number): string {
  return `${formatCount(shown)} of ${formatCount(all)} journals shown.`;
}

export const JOURNAL_FILTERS: { key: JournalFilter; text: string }[] = [
  { key: 'all', text: 'All journals' },
  { key: 'verified', text: 'Verified only' },
  { key: 'unmatched', text: 'Not listed only' },
  { key: 'abdc', text: 'In ABDC' },
  { key: 'abs', text: 'In ABS/AJG' },
  { key: 'ft50', text: 'In FT50' },
];

export const JOURNAL_SORTS: { key: JournalSort; text: string }[] = [
  { key: 'papers', text: 'Most papers' },
  { key: 'name', text: 'Journal A–Z' },
  { key: 'abdc', text: 'Best ABDC grade' },
  { key: 'citescore', text: 'Highest CiteScore' },
];

const ABDC_ORDER = ['A*', 'A', 'B', 'C'];

function present(text: string | null | undefined): text is string {
  return typeof text === 'string' && text !== '';
}

export function journalKey(row: JournalMatch): string {
  return `${row.journal}-${row.issn}`;
}

function passes(row: JournalMatch, filter: JournalFilter): boolean {
  switch (filter) {
    case 'all':
      return true;
    case 'verified':
      return row.matchedBy === 'ISSN';
    case 'unmatched':
      return row.matchedBy === 'Unmatched';
    case 'abdc':
      return present(row.abdc2025);
    case 'abs':
      return present(row.abs);
    case 'ft50':
      return row.ft50 === true;
  }
}

function abdcRank(row: JournalMatch): number {
  const index = present(row.abdc2025) ? ABDC_ORDER.indexOf(row.abdc2025) : -1;
  return index < 0 ? ABDC_ORDER.length : index;
}

function hasCiteScore(row: JournalMatch): row is JournalMatch & { citeScore: number } {
  return typeof row.citeScore === 'number';
}

// Rows that compare equal keep the dataset's order: Array.prototype.sort is stable.
export function deriveJournalRows(
  journals: JournalMatch[],
  search: string,
  filter: JournalFilter,
  sort: JournalSort,
  collator: Intl.Collator = new Intl.Collator(),
): JournalMatch[] {
  const q = search.trim().toLowerCase();
  const kept = journals.filter(
    (row) =>
      (q === '' ||
        (row.journal ?? '').toLowerCase().includes(q) ||
        (row.issn ?? '').toLowerCase().includes(q) ||
        (row.publisher ?? '').toLowerCase().includes(q)) &&
      passes(row, filter),
  );
  const sorted = [...kept];
  switch (sort) {
    case 'papers':
      sorted.sort((a, b) => b.papers - a.papers);
      break;
    case 'name':
      sorted.sort((a, b) => collator.compare(a.journal ?? '', b.journal ?? ''));
      break;
    case 'abdc':
      sorted.sort((a, b) => abdcRank(a) - abdcRank(b));
      break;
    case 'citescore':
      sorted.sort((a, b) => {
        if (hasCiteScore(a) && hasCiteScore(b)) return b.citeScore - a.citeScore;
        return (hasCiteScore(a) ? 0 : 1) - (hasCiteScore(b) ? 0 : 1);
      });
      break;
  }
  return sorted;
}

export interface RankingCheck {
  verified: boolean;
  text: string;
  tooltip: string;
}

export function rankingCheck(matchedBy: string): RankingCheck {
  if (matchedBy === 'ISSN') {
    return { verified: true, text: 'Verified', tooltip: "Identified by the journal's ISSN — safe to cite." };
  }
  if (matchedBy === 'Unmatched') {
    return { verified: false, text: 'Not listed', tooltip: 'This journal is not in the bundled lists.' };
  }
  return { verified: false, text: 'Check name', tooltip: 'Matched on journal name only — confirm before citing.' };
}

export function lineUnderTitle(matchedBy: string, expanded: boolean): string {
  if (matchedBy === 'Unmatched') return 'Review required';
  return expanded ? 'Click to collapse' : 'Click for CiteScore, SNIP, SJR, ISSN…';
}

function metric(value: number | null | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '—';
}

export function detailLine(row: JournalMatch): string {
  const issn = present(row.issn) ? row.issn : '—';
  const publisher = present(row.publisher) ? row.publisher : 'Publisher unknown';
  return (
    `ISSN ${issn} · FT50 ${row.ft50 ? 'Yes' : 'No'} · CiteScore ${metric(row.citeScore)} · ` +
    `SNIP ${metric(row.snip)} · SJR ${metric(row.sjr)} · ${publisher}`
  );
}

export function dashIfEmpty(text: string | null | undefined): string {
  return present(text) ? text : '—';
}

// The explainer's words for the ABDC editions the build holds (newest first,
// as the status gives them; null until it has answered): "Editions 2019,
// 2022 and 2025 are bundled".
export function editionsBundled(editions: readonly string[] | null): string {
  if (editions === null) return 'Its editions are bundled';
  const ascending = [...editions].reverse();
  if (ascending.length === 0) return 'No edition is bundled';
  if (ascending.length === 1) return `Edition ${ascending[0]} is bundled`;
  return `Editions ${ascending.slice(0, -1).join(', ')} and ${ascending[ascending.length - 1]} are bundled`;
}
