// Turning the panel's rows into the rule and the label of a screening run.
import type { QualityRule } from '../types';

export const ABDC_GRADES = ['A*', 'A', 'B', 'C'] as const;
export const ABS_GRADES = ['4*', '4', '3', '2', '1'] as const;
export const SCOPUS_QUARTILES = ['Q1', 'Q2', 'Q3', 'Q4'] as const;

export interface RuleSettings {
  years: { on: boolean; from: string; to: string };
  documentTypes: { on: boolean; text: string };
  languages: { on: boolean; text: string };
  abdc: { on: boolean; edition: string; grade: string };
  abs: { on: boolean; grade: string };
  scopus: { on: boolean; quartile: string };
  ft50: { on: boolean };
}

// `abdcEdition`: the newest edition the build holds, preselected.
export function defaultRuleSettings(abdcEdition = '2025'): RuleSettings {
  return {
    years: { on: false, from: '', to: '' },
    documentTypes: { on: false, text: 'Article, Review' },
    languages: { on: false, text: 'English' },
    abdc: { on: true, edition: abdcEdition, grade: 'A' },
    abs: { on: false, grade: '3' },
    scopus: { on: false, quartile: 'Q2' },
    ft50: { on: false },
  };
}

// "Article,, Review ," gives ["Article", "Review"]: pieces trimmed, empty
// ones dropped, order, case and repeats kept.
export function splitList(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

// A decimal number as typed; blanks only read as 0; anything else is not a
// number, which the JSON text of the request carries as null (no bound).
export function yearNumber(text: string): number {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  return DECIMAL.test(trimmed) ? Number(trimmed) : Number.NaN;
}

function yearBound(on: boolean, text: string): number | null {
  return on && text !== '' ? yearNumber(text) : null;
}

export function buildRule(s: RuleSettings): QualityRule {
  return {
    abdc: s.abdc.on ? { edition: s.abdc.edition, minGrade: s.abdc.grade } : null,
    abs: s.abs.on ? { minGrade: s.abs.grade } : null,
    scopus: s.scopus.on ? { minQuartile: s.scopus.quartile } : null,
    ft50: s.ft50.on,
    yearFrom: yearBound(s.years.on, s.years.from),
    yearTo: yearBound(s.years.on, s.years.to),
    documentTypes: s.documentTypes.on ? splitList(s.documentTypes.text) : [],
    languages: s.languages.on ? splitList(s.languages.text) : [],
  };
}

// A paper must pass the window, the document types and the languages, but
// any one ranking list qualifies it, so only the lists are joined with "or":
// "2015–2017 · Article/Review · ABDC 2025 ≥ A or ABS ≥ 3".
export function buildLabel(s: RuleSettings): string {
  const pieces: string[] = [];
  if (s.years.on && (s.years.from !== '' || s.years.to !== '')) {
    pieces.push(`${s.years.from === '' ? '…' : s.years.from}–${s.years.to === '' ? '…' : s.years.to}`);
  }
  if (s.documentTypes.on) {
    const items = splitList(s.documentTypes.text);
    if (items.length > 0) pieces.push(items.join('/'));
  }
  if (s.languages.on) {
    const items = splitList(s.languages.text);
    if (items.length > 0) pieces.push(items.join('/'));
  }
  const lists: string[] = [];
  if (s.abdc.on) lists.push(`ABDC ${s.abdc.edition} ≥ ${s.abdc.grade}`);
  if (s.abs.on) lists.push(`ABS ≥ ${s.abs.grade}`);
  if (s.scopus.on) lists.push(`Scopus ≥ ${s.scopus.quartile}`);
  if (s.ft50.on) lists.push('FT50');
  if (lists.length > 0) pieces.push(lists.join(' or '));
  return pieces.join(' · ');
}

export function anyRowOn(s: RuleSettings): boolean {
  return (
    s.years.on || s.documentTypes.on || s.languages.on || s.abdc.on || s.abs.on || s.scopus.on || s.ft50.on
  );
}

export type DecisionClass = 'all' | 'included' | 'excluded';
export type DecisionSort = 'source' | 'title' | 'year' | 'journal' | 'citations';

export const DECISION_SORTS: { key: DecisionSort; text: string }[] = [
  { key: 'source', text: 'Source order' },
  { key: 'title', text: 'Title A–Z' },
  { key: 'year', text: 'Newest first' },
  { key: 'journal', text: 'Journal A–Z' },
  { key: 'citations', text: 'Most cited' },
];

export function sortArgument(key: DecisionSort): string | null {
  return key === 'source' ? null : key;
}

export function decisionsFileName(decision: DecisionClass): string {
  if (decision === 'included') return 'screening-included.csv';
  if (decision === 'excluded') return 'screening-excluded.csv';
  return 'screening-decisions.csv';
}

// "FT50 FT50"; a list without a grade keeps the blank after its name.
export function qualifiedBy(list: string | null | undefined, grade: string | null | undefined): string {
  if (list === null || list === undefined) return '—';
  return `${list} ${grade ?? ''}`;
}
