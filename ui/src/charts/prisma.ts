// The PRISMA 2020 figures: what the reviewer types, how it is read, and the
// counts the project's own records give.
import { formatCount } from '../format';
import type { ProjectInfo } from '../types';

export const PRISMA_FIELDS = [
  { key: 'registers', caption: 'Records from registers', placeholder: '0' },
  { key: 'sought', caption: 'Reports sought for retrieval', placeholder: 'e.g. 210' },
  { key: 'notRetrieved', caption: 'Reports not retrieved', placeholder: 'e.g. 6' },
  { key: 'assessed', caption: 'Reports assessed for eligibility', placeholder: 'e.g. 204' },
  { key: 'reason1', caption: 'Exclusion reason 1', placeholder: 'Not empirical' },
  { key: 'excluded1', caption: '  excluded for reason 1', placeholder: 'e.g. 24' },
  { key: 'reason2', caption: 'Exclusion reason 2', placeholder: 'Wrong population' },
  { key: 'excluded2', caption: '  excluded for reason 2', placeholder: 'e.g. 18' },
  { key: 'reason3', caption: 'Exclusion reason 3', placeholder: 'No full text' },
  { key: 'excluded3', caption: '  excluded for reason 3', placeholder: 'e.g. 9' },
  { key: 'reportsIncluded', caption: 'Reports of included studies', placeholder: 'e.g. 153' },
  { key: 'websites', caption: 'Records from websites', placeholder: 'e.g. 12' },
  { key: 'citationSearch', caption: 'Records from citation searching', placeholder: 'e.g. 8' },
  { key: 'otherAssessed', caption: 'Reports assessed (other methods)', placeholder: 'e.g. 15' },
] as const;

export type PrismaKey = (typeof PRISMA_FIELDS)[number]['key'];
export const OTHER_ARM_KEYS: readonly PrismaKey[] = ['websites', 'citationSearch', 'otherAssessed'];

// The fourteen texts first, then whatever other keys the stored text held;
// those are carried along untouched so that a save never loses them.
export type PrismaReport = Record<PrismaKey, string> & Record<string, unknown>;

export function emptyReport(): PrismaReport {
  const report: Record<string, unknown> = {};
  for (const field of PRISMA_FIELDS) report[field.key] = '';
  return report as PrismaReport;
}

function asText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

// The stored text overlaid on an empty report; null when the text is empty,
// not JSON, or not a JSON object, in which case the report stays as it is.
export function parseStoredReport(text: unknown): PrismaReport | null {
  if (typeof text !== 'string' || text === '') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  const report = emptyReport() as Record<string, unknown>;
  const known = new Set<string>(PRISMA_FIELDS.map((f) => f.key));
  for (const [key, value] of Object.entries(parsed as Record<string, unknown>)) {
    report[key] = known.has(key) ? asText(value) : value;
  }
  return report as PrismaReport;
}

export function reportJson(report: PrismaReport): string {
  return JSON.stringify(report);
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

// Blank: no value. A number in full: that number. Anything else counts as 0.
export function figureValue(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  if (!DECIMAL.test(trimmed)) return 0;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : 0;
}

export function includedStudies(report: PrismaReport): number | null {
  const assessed = figureValue(report.assessed);
  if (assessed === null) return null;
  const excluded = (['excluded1', 'excluded2', 'excluded3'] as const).reduce(
    (sum, key) => sum + (figureValue(report[key]) ?? 0),
    0,
  );
  return Math.max(0, assessed - excluded);
}

export interface PrismaCounts {
  databases: number;
  duplicates: number;
  otherRemoved: number;
  screened: number;
  autoExcluded: number;
}

// The papers that reached screening are the project's saved records. For an
// opened project that is the dataset's own total; right after an import the
// dataset in hand is the inspection, whose total also counts the duplicates
// and the untitled rows, so the project's saved count is taken instead.
export function prismaCounts(project: ProjectInfo, autoExcluded: number): PrismaCounts {
  const screened = project.recordCount;
  return {
    databases: screened + project.duplicatesSkipped + project.recordsSkipped,
    duplicates: project.duplicatesSkipped,
    otherRemoved: project.recordsSkipped,
    screened,
    autoExcluded,
  };
}

// The most characters a drawn line of a box holds.
export const BOX_LINE_CHARS = 44;
// A line's count, " (n = …)" at its end.
const COUNT_AT_END = / \(n = [^()]*\)$/;

const length = (text: string) => Array.from(text).length;

// A text in pieces of at most BOX_LINE_CHARS characters.
function pieces(text: string): string[] {
  const chars = Array.from(text);
  const out: string[] = [];
  for (let i = 0; i < chars.length; i += BOX_LINE_CHARS) out.push(chars.slice(i, i + BOX_LINE_CHARS).join(''));
  return out;
}

// The words of a text, a word too long for a line broken into pieces.
function boxWords(text: string): string[] {
  return text.split(' ').flatMap(pieces);
}

function fillLines(words: string[]): string[] {
  const lines: string[] = [];
  for (const word of words) {
    const last = lines.length - 1;
    if (last >= 0 && length(lines[last]) + 1 + length(word) <= BOX_LINE_CHARS) lines[last] += ` ${word}`;
    else lines.push(word);
  }
  return lines;
}

// A line of a box as drawn: broken at spaces into lines of at most
// BOX_LINE_CHARS characters, its count in brackets kept whole at the end.
// When that takes more than `maxLines`, the words before the count are cut
// short with "…": the count is never what goes.
export function wrapBoxLine(line: string, maxLines = Infinity): string[] {
  if (length(line) <= BOX_LINE_CHARS) return [line];
  const count = COUNT_AT_END.exec(line);
  const words = boxWords(count ? line.slice(0, count.index) : line);
  const tail = count ? pieces(count[0].trim()) : [];
  let lines = fillLines([...words, ...tail]);
  for (let keep = words.length - 1; lines.length > maxLines && keep >= 0; keep -= 1) {
    const kept = words.slice(0, keep);
    const last = Array.from(kept.at(-1) ?? '').slice(0, BOX_LINE_CHARS - 1).join('');
    lines = fillLines([...kept.slice(0, -1), `${last}…`, ...tail]);
  }
  return lines;
}

// A typed figure as a box shows it: grouped, or a dash while blank.
function typedFigure(text: string): string {
  const value = figureValue(text);
  return value === null ? '—' : formatCount(value);
}

// What each box of the flow diagram says, uncut, in reading order: the text
// a screen reader is given in place of the drawing.
export function prismaBoxTexts(
  computed: PrismaCounts,
  manual: PrismaReport,
  showOtherArm: boolean,
): { box: string; lines: string[] }[] {
  const reason = (i: 1 | 2 | 3) => {
    const text = manual[`reason${i}` as PrismaKey];
    return `${text === '' ? `Reason ${i}` : text} (n = ${typedFigure(manual[`excluded${i}` as PrismaKey])})`;
  };
  const included = includedStudies(manual);
  const otherArm = (rows: { box: string; lines: string[] }[]) => (showOtherArm ? rows : []);
  return [
    {
      box: 'identified',
      lines: [
        'Records identified from:',
        `Databases (n = ${formatCount(computed.databases)})`,
        `Registers (n = ${typedFigure(manual.registers)})`,
      ],
    },
    ...otherArm([
      {
        box: 'other-identified',
        lines: [
          'Records identified from:',
          `Websites (n = ${typedFigure(manual.websites)})`,
          `Citation searching (n = ${typedFigure(manual.citationSearch)})`,
        ],
      },
    ]),
    {
      box: 'removed',
      lines: [
        'Records removed before screening:',
        `Duplicates (n = ${formatCount(computed.duplicates)})`,
        `Other reasons (n = ${formatCount(computed.otherRemoved)})`,
      ],
    },
    { box: 'screened', lines: ['Records screened', `n = ${formatCount(computed.screened)}`] },
    { box: 'excluded', lines: ['Records excluded', `Journal quality (n = ${formatCount(computed.autoExcluded)})`] },
    { box: 'sought', lines: ['Reports sought for retrieval', `n = ${typedFigure(manual.sought)}`] },
    { box: 'not-retrieved', lines: ['Reports not retrieved', `n = ${typedFigure(manual.notRetrieved)}`] },
    { box: 'assessed', lines: ['Reports assessed for eligibility', `n = ${typedFigure(manual.assessed)}`] },
    { box: 'reports-excluded', lines: ['Reports excluded:', reason(1), reason(2), reason(3)] },
    ...otherArm([
      { box: 'other-assessed', lines: ['Reports assessed (other methods)', `n = ${typedFigure(manual.otherAssessed)}`] },
    ]),
    {
      box: 'included',
      lines: [
        'Studies included in review',
        `n = ${included === null ? '—' : formatCount(included)}`,
        `Reports of included studies (n = ${typedFigure(manual.reportsIncluded)})`,
      ],
    },
  ];
}
