// The publication pack: the Summary sheet laid out for a manuscript, as an
// HTML document with the Office namespaces that a word processor opens as a
// Word document. Composed here; the back-end only writes the text.
import { writeTextFile } from '../api/commands';
import { saveThrough } from '../api/saveFile';
import { svgToPng } from '../charts/figureExport';
import { APP_VERSION } from '../constants';
import { formatCount } from '../format';
import type { ProjectInfo, ProjectSummary, SaveOutcome } from '../types';
import { fixed, gradeShare, plain, timespan, yearEntries, type Row } from './summaryTables';

const PACK_NOT_SAVED = 'The publication pack could not be saved there.';

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

export function packMainRows(summary: ProjectSummary): Row[] {
  const rows: Row[] = [
    ['Timespan', timespan(summary)],
    ['Documents', summary.documents],
    ['Sources (journals)', summary.sources],
    ['Authors', summary.authors],
    ['Total citations', summary.totalCitations],
    ['Average citations per document', fixed(summary.averageCitations, 2)],
    ['Documents cited at least once (%)', fixed(summary.citedShare)],
  ];
  if (summary.annualGrowth !== null) rows.push(['Annual growth rate (%)', fixed(summary.annualGrowth)]);
  return rows;
}

function period(summary: ProjectSummary): string {
  const { yearMin, yearMax } = summary;
  if (yearMin === null || yearMax === null || yearMin === 0 || yearMax === 0) {
    return 'the period covered by the dataset';
  }
  return `${yearMin}–${yearMax}`;
}

export function methodParagraph(summary: ProjectSummary, locale?: string): string {
  return [
    `Bibliographic records were exported from the source databases and imported into Corvane Studio v${APP_VERSION}, ` +
      `which merged the source files into a single dataset of ${formatCount(summary.documents, locale)} documents ` +
      `published in ${formatCount(summary.sources, locale)} journals over ${period(summary)}.`,
    'Duplicate records were identified by shared DOI or, where no DOI was present, by identical normalised title and ' +
      'publication year, retaining the first occurrence; every removed record is retained in the project\u2019s ' +
      'duplicate ledger.',
    'Journals were matched to the ABDC Journal Quality List, the Chartered ABS Academic Journal Guide 2024, Scopus ' +
      'source metrics and the FT50 list by exact ISSN where available and by exact normalised journal title ' +
      'otherwise; only ISSN matches are treated as verified.',
    `The corpus received ${formatCount(summary.totalCitations, locale)} citations in total, averaging ` +
      `${fixed(summary.averageCitations, 2)} per document, with ${fixed(summary.citedShare)}% of documents cited at ` +
      'least once.',
  ].join(' ');
}

const STYLE_RULES = [
  'body { font-family: "Times New Roman", serif; font-size: 12pt; line-height: 2; margin: 1in; }',
  'h1 { font-size: 12pt; font-weight: bold; text-align: center; }',
  'p.tnum { font-weight: bold; margin: 24pt 0 0 0; }',
  'p.ttitle { font-style: italic; margin: 0 0 6pt 0; }',
  'p.tnote { font-size: 10pt; line-height: 1.4; margin: 4pt 0 0 0; }',
  'table { border-collapse: collapse; width: 100%; font-size: 11pt; }',
  'th { border-top: 1px solid #000; border-bottom: 1px solid #000; text-align: left; padding: 4pt 6pt; ' +
    'font-weight: normal; font-style: italic; }',
  'td { border: none; padding: 3pt 6pt; }',
  // Word reads no structural selectors, so the last row is marked by a class.
  'tr.last td { border-bottom: 1px solid #000; }',
];

interface TableBlock {
  kind: 'table';
  title: string;
  columns: string[];
  rows: Row[];
  note?: string;
}

interface FigureBlock {
  kind: 'figure';
  title: string;
  note: string;
  image: string | null;
}

function tableLines(n: number, block: TableBlock): string[] {
  const lines = [
    `<p class="tnum">Table ${n}</p>`,
    `<p class="ttitle">${escapeHtml(block.title)}</p>`,
    '<table>',
    `<tr>${block.columns.map((c) => `<th>${escapeHtml(c)}</th>`).join('')}</tr>`,
    ...block.rows.map((row, i) => {
      const open = i === block.rows.length - 1 ? '<tr class="last">' : '<tr>';
      return `${open}${row.map((cell) => `<td>${escapeHtml(plain(cell))}</td>`).join('')}</tr>`;
    }),
    '</table>',
  ];
  if (block.note !== undefined) lines.push(`<p class="tnote"><i>Note.</i> ${escapeHtml(block.note)}</p>`);
  return lines;
}

function figureLines(n: number, block: FigureBlock & { image: string }): string[] {
  return [
    `<p class="tnum">Figure ${n}</p>`,
    `<p class="ttitle">${block.title}</p>`,
    `<p><img src="${block.image}" style="width:6.5in"></p>`,
    `<p class="tnote"><i>Note.</i> ${block.note}</p>`,
  ];
}

export interface PackInput {
  projectName: string;
  summary: ProjectSummary;
  // PNG data URLs of Figures 1 to 3 of the sheet; null where there is none.
  images: [string | null, string | null, string | null];
  date: string;
  locale?: string;
  // The ABDC edition whose grades the summary counts.
  abdcEdition?: string;
}

export function buildPackDocument({ projectName, summary, images, date, locale, abdcEdition = '2025' }: PackInput): string {
  const dash = (value: string | null) => value ?? '—';
  const blocks: (TableBlock | FigureBlock)[] = [
    {
      kind: 'table',
      title: 'Main information about the dataset',
      columns: ['Measure', 'Value'],
      rows: packMainRows(summary),
      note: 'Figures computed from the imported records; no values are estimated.',
    },
    {
      kind: 'figure',
      title: 'Annual scientific production',
      note: 'Documents published per year across the study period.',
      image: images[0],
    },
    {
      kind: 'table',
      title: 'Annual scientific production',
      columns: ['Year', 'Documents'],
      rows: yearEntries(summary).map(([year, count]) => [year, count]),
    },
    {
      kind: 'figure',
      title: 'Documents by journal quality rating',
      note: `Based on the ABDC ${abdcEdition} Journal Quality List. \u2018Not listed\u2019 indicates absence from the list, not low quality.`,
      image: images[1],
    },
    {
      kind: 'figure',
      title: 'Most productive sources',
      note: 'Journals contributing the most documents.',
      image: images[2],
    },
    {
      kind: 'table',
      title: 'Distribution of documents by journal quality rating',
      columns: [`ABDC ${abdcEdition} grade`, 'Documents', '%'],
      rows: summary.abdcDistribution.map(([grade, papers]) => [grade, papers, gradeShare(papers, summary.documents)]),
      note: `\u2018Not listed\u2019 indicates the journal does not appear in the ABDC ${abdcEdition} list; it is not an assessment of quality.`,
    },
    {
      kind: 'table',
      title: 'Most relevant sources',
      columns: ['Journal', 'Documents', 'Citations', 'ABDC', 'ABS', 'Scopus quartile'],
      rows: summary.topJournals.map((j) => [j.journal, j.papers, j.citations, dash(j.abdc), dash(j.abs), dash(j.quartile)]),
      note: 'Ratings shown for journals matched to the bundled reference lists.',
    },
    {
      kind: 'table',
      title: 'Most cited documents',
      columns: ['Title', 'Authors', 'Year', 'Journal', 'Citations'],
      rows: summary.topPapers.map((p) => [p.title, p.authors, p.year === null ? '—' : p.year, p.journal, p.citations]),
    },
    {
      kind: 'table',
      title: 'Most productive authors',
      columns: ['Author', 'Documents', 'Citations'],
      rows: summary.topAuthors.map((a) => [a.author, a.papers, a.citations]),
      note: 'Authors are counted as they appear in the source records; name variants are not yet merged.',
    },
  ];

  const name = escapeHtml(projectName);
  const lines = [
    '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word">',
    '<head>',
    '<meta charset="utf-8">',
    `<title>${name}</title>`,
    '<style>',
    ...STYLE_RULES,
    '</style>',
    '</head>',
    '<body>',
    `<h1>${name}</h1>`,
    `<p style="text-align:center">Descriptive results generated by Corvane Studio v${APP_VERSION} on ${escapeHtml(date)}</p>`,
    '<p class="tnum">Method (draft)</p>',
    `<p>${escapeHtml(methodParagraph(summary, locale))}</p>`,
  ];
  let tableNumber = 0;
  let figureNumber = 0;
  for (const block of blocks) {
    if (block.kind === 'table') {
      tableNumber += 1;
      lines.push(...tableLines(tableNumber, block));
    } else if (block.image) {
      figureNumber += 1;
      lines.push(...figureLines(figureNumber, { ...block, image: block.image }));
    }
  }
  lines.push('</body>', '</html>');
  return lines.join('\n');
}

export function shortDate(when: Date = new Date(), locale?: string): string {
  return new Intl.DateTimeFormat(locale, { dateStyle: 'short' }).format(when);
}

async function figureImage(figure: SVGSVGElement | null): Promise<string | null> {
  if (!figure) return null;
  const png = await svgToPng(figure, 3);
  return png === '' ? null : png;
}

// Comes to nothing when the dialog is cancelled, else to the file saved or
// the reason it is not: a figure that cannot be rendered stops the whole pack
// before anything is written.
export async function buildPublicationPack(
  project: ProjectInfo,
  summary: ProjectSummary,
  figures: [SVGSVGElement | null, SVGSVGElement | null, SVGSVGElement | null],
  abdcEdition?: string,
): Promise<SaveOutcome> {
  const projectName = project.projectName;
  return saveThrough(
    { defaultPath: `${projectName}-publication-pack.doc`, filters: [{ name: 'Word document', extensions: ['doc'] }] },
    async (path) => {
      const [first, second, third] = await Promise.all(figures.map(figureImage));
      const contents = buildPackDocument({ projectName, summary, images: [first, second, third], date: shortDate(), abdcEdition });
      await writeTextFile({ path, contents });
    },
    PACK_NOT_SAVED,
  );
}
