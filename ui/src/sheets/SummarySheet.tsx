import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { useShownAbdcEdition } from '../api/abdcEditions';
import { projectSummary, writeTextFile } from '../api/commands';
import { saveThrough } from '../api/saveFile';
import { useNewestAnswer } from '../api/useNewestAnswer';
import { AnnualProductionChart } from '../charts/AnnualProductionChart';
import { DistributionChart } from '../charts/DistributionChart';
import { figureFileName, saveFigurePng } from '../charts/figureExport';
import { Icon } from '../components/Icon';
import { LiveStatus } from '../components/LiveStatus';
import { SaveNote } from '../components/SaveNote';
import { formatCount, reasonAsText } from '../format';
import { buildPublicationPack } from '../publication/pack';
import {
  authorRows,
  csvText,
  gradeRows,
  grouped,
  mainInformationRows,
  paperRows,
  sourceRows,
  tsvText,
  yearEntries,
  yearRows,
  type Row,
} from '../publication/summaryTables';
import type { ProjectInfo, ProjectSummary, SaveOutcome } from '../types';

export interface SummarySheetProps {
  project: ProjectInfo | null;
}

const COPY_FLASH_MS = 1600;
const PACK_FLASH_MS = 2400;
// Captions that also name their charts for a screen reader.
const qualityFigure = (edition: string) => `Documents by journal quality rating (ABDC ${edition})`;
const SOURCES_FIGURE = 'Most productive sources — green marks ISSN-verified matches';
const TABLE_NOT_SAVED = 'The table could not be saved there.';

type Flash = (id: string, ms: number) => void;

function SectionActions({
  id,
  name,
  header,
  rows,
  projectName,
  flash,
  flashing,
  onSaved,
}: {
  id: string;
  name: string;
  header: string[];
  rows: Row[];
  projectName: string;
  flash: Flash & { clear: () => void };
  flashing: string;
  onSaved: (outcome: SaveOutcome) => void;
}) {
  async function copy() {
    try {
      await navigator.clipboard.writeText(tsvText(header, rows));
      flash(id, COPY_FLASH_MS);
    } catch {
      flash.clear();
    }
  }

  async function saveCsv() {
    const outcome = await saveThrough(
      { defaultPath: `${projectName}-${name}.csv`, filters: [{ name: 'CSV', extensions: ['csv'] }] },
      (path) => writeTextFile({ path, contents: csvText(header, rows) }),
      TABLE_NOT_SAVED,
    );
    if (outcome) onSaved(outcome);
  }

  const copied = flashing === id;
  return (
    <div className="section-actions">
      <button type="button" className={copied ? 'section-btn copied-flash' : 'section-btn'} onClick={copy}>
        {copied ? 'Copied' : 'Copy'}
      </button>
      <button type="button" className="section-btn" onClick={saveCsv}>
        CSV
      </button>
    </div>
  );
}

function Section({
  title,
  actions,
  note = null,
  children,
}: {
  title: string;
  actions?: ReactNode;
  // What the section's last CSV save came to, when it has one.
  note?: SaveOutcome;
  children: ReactNode;
}) {
  return (
    <section className="summary-section">
      <div className="section-head">
        <h2 className="section-label">{title}</h2>
        {actions}
      </div>
      {actions && <SaveNote outcome={note} />}
      {children}
    </section>
  );
}

function FigureCard({
  number,
  caption,
  onSave,
  note,
  children,
}: {
  number: string;
  caption: string;
  onSave: () => void;
  note: SaveOutcome;
  children: ReactNode;
}) {
  return (
    <div className="chart-card">
      <div className="figure-caption">
        <strong>{number}</strong>
        <em>{caption}</em>
        <button type="button" className="section-btn" onClick={onSave}>
          Save PNG
        </button>
      </div>
      <SaveNote outcome={note} />
      {children}
    </div>
  );
}

export function SummarySheet({ project }: SummarySheetProps) {
  const [summary, setSummary] = useState<ProjectSummary | null>(null);
  const [error, setError] = useState('');
  const [flashing, setFlashing] = useState('');
  // The last save's outcome and the place it shows: one at a time.
  const [saved, setSaved] = useState<{ at: string; outcome: SaveOutcome } | null>(null);
  const timers = useRef<number[]>([]);
  const figure1 = useRef<SVGSVGElement>(null);
  const figure2 = useRef<SVGSVGElement>(null);
  const figure3 = useRef<SVGSVGElement>(null);
  const abdcEdition = useShownAbdcEdition();

  useNewestAnswer(
    (keep) => {
      setSummary(null);
      setError('');
      setSaved(null);
      if (!project) return;
      keep(projectSummary({ projectPath: project.projectPath }), setSummary, (reason) =>
        setError(reasonAsText(reason)),
      );
    },
    [project],
  );

  useEffect(
    () => () => {
      timers.current.forEach((timer) => window.clearTimeout(timer));
    },
    [],
  );

  // One flash at a time; each timer clears whatever flash shows when it fires.
  const flash = Object.assign(
    (id: string, ms: number) => {
      setFlashing(id);
      timers.current.push(window.setTimeout(() => setFlashing(''), ms));
    },
    { clear: () => setFlashing('') },
  );

  if (!project) {
    return (
      <div className="page sheet-page summary-page">
        <div className="empty-overview card">
          <div className="empty-mark">
            <Icon name="overview" size={22} />
          </div>
          <h2>No project open</h2>
          <p>Save an import as a project to see its summary.</p>
        </div>
      </div>
    );
  }
  if (error !== '') {
    return (
      <div className="page sheet-page summary-page">
        <p className="quality-error">{error}</p>
      </div>
    );
  }
  if (!summary) {
    return (
      <div className="page sheet-page summary-page">
        <p className="subtitle">Calculating…</p>
      </div>
    );
  }

  const projectName = project.projectName;
  const noteAt = (at: string): SaveOutcome => (saved?.at === at ? saved.outcome : null);
  const actions = (id: string, name: string, header: string[], rows: Row[]) => (
    <SectionActions
      id={id}
      name={name}
      header={header}
      rows={rows}
      projectName={projectName}
      flash={flash}
      flashing={flashing}
      onSaved={(outcome) => setSaved({ at: id, outcome })}
    />
  );
  const saveFigure = (ref: RefObject<SVGSVGElement | null>, piece: string) => async () => {
    const outcome = await saveFigurePng(ref.current, figureFileName(projectName, piece));
    if (outcome) setSaved({ at: piece, outcome });
  };
  const savePack = async () => {
    const loaded = summary;
    const outcome = await buildPublicationPack(project, loaded, [figure1.current, figure2.current, figure3.current], abdcEdition);
    if (!outcome) return;
    setSaved({ at: 'pack', outcome });
    if ('saved' in outcome) flash('pack', PACK_FLASH_MS);
  };
  const verifiedOf = (label: string) => summary.topJournals.find((j) => j.journal === label)?.verified ?? false;
  const packFlashing = flashing === 'pack';

  return (
    <div className="page sheet-page summary-page">
      <div className="page-heading compact with-action">
        <div className="page-heading-text">
          <div className="eyebrow">FOR YOUR METHODS SECTION</div>
          <h1>Summary</h1>
          <p className="subtitle">
            The descriptive figures reviewers expect, computed from this project. Copy any table straight into your
            manuscript.
          </p>
        </div>
        <button type="button" className={packFlashing ? 'btn primary copied-flash' : 'btn primary'} onClick={savePack}>
          <Icon name="export" size={15} />
          {packFlashing ? 'Saved' : 'Publication pack (Word)'}
        </button>
      </div>
      {/* A copy's flash shows on the pressed button itself; this says it
          aloud. The pack says what came of it in its own note. */}
      <LiveStatus className="visually-hidden">{flashing !== '' && !packFlashing ? 'Copied' : null}</LiveStatus>
      <SaveNote outcome={noteAt('pack')} />
      <p className="one-line-note">
        The pack contains every table below in APA layout, plus a draft method paragraph written from your own figures.
      </p>

      <Section
        title="Main information"
        note={noteAt('main')}
        actions={actions('main', 'main-information', ['Measure', 'Value'], mainInformationRows(summary))}
      >
        <table className="data-table summary-table" aria-label="Main information">
          <tbody>
            {mainInformationRows(summary).map(([measure, value]) => (
              <tr key={String(measure)}>
                <td className="measure">{measure}</td>
                <td className="value">{grouped(value)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </Section>

      <Section
        title="Annual scientific production"
        note={noteAt('years')}
        actions={actions('years', 'documents-per-year', ['Year', 'Documents'], yearRows(summary))}
      >
        <FigureCard
          number="Figure 1"
          caption="Annual scientific production"
          onSave={saveFigure(figure1, 'annual-production')}
          note={noteAt('annual-production')}
        >
          <AnnualProductionChart data={yearEntries(summary)} chartRef={figure1} />
        </FigureCard>
      </Section>

      <Section
        title={`Journal quality of the corpus (ABDC ${abdcEdition})`}
        note={noteAt('abdc')}
        actions={actions('abdc', 'quality-distribution', ['Grade', 'Papers', 'Share %'], gradeRows(summary))}
      >
        <FigureCard
          number="Figure 2"
          caption={qualityFigure(abdcEdition)}
          onSave={saveFigure(figure2, 'quality-distribution')}
          note={noteAt('quality-distribution')}
        >
          <DistributionChart
            data={summary.abdcDistribution}
            title={qualityFigure(abdcEdition)}
            chartRef={figure2}
            labelWidth={110}
            accent={(label) => label !== 'Not listed'}
          />
        </FigureCard>
      </Section>

      <Section title="Leading journals by output">
        <FigureCard
          number="Figure 3"
          caption={SOURCES_FIGURE}
          onSave={saveFigure(figure3, 'top-journals')}
          note={noteAt('top-journals')}
        >
          <DistributionChart
            data={summary.topJournals.map((j) => [j.journal, j.papers])}
            title={SOURCES_FIGURE}
            chartRef={figure3}
            labelWidth={320}
            accent={verifiedOf}
          />
        </FigureCard>
      </Section>

      <Section
        title="Most relevant sources"
        note={noteAt('sources')}
        actions={actions(
          'sources',
          'top-journals',
          ['Journal', 'Papers', 'Citations', 'ABDC', 'ABS', 'Quartile'],
          sourceRows(summary),
        )}
      >
        <div className="card table-card">
          <table className="data-table sources-table" aria-label="Most relevant sources">
            <thead>
              <tr>
                <th>Journal</th>
                <th>Papers</th>
                <th>Citations</th>
                <th>ABDC</th>
                <th>ABS</th>
                <th>Quartile</th>
              </tr>
            </thead>
            <tbody>
              {summary.topJournals.map((j, i) => (
                <tr key={i}>
                  <td>
                    <strong>{j.journal}</strong>
                    {!j.verified && <small className="name-match">Name match — confirm</small>}
                  </td>
                  <td>{String(j.papers)}</td>
                  <td>{formatCount(j.citations)}</td>
                  <td>{j.abdc ?? '—'}</td>
                  <td>{j.abs ?? '—'}</td>
                  <td>{j.quartile ?? '—'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Section>

      <Section
        title="Most cited documents"
        note={noteAt('papers')}
        actions={actions(
          'papers',
          'most-cited',
          ['Title', 'Authors', 'Year', 'Journal', 'Citations'],
          paperRows(summary),
        )}
      >
        <div className="card table-card">
          <table className="data-table papers-table" aria-label="Most cited documents">
            {/* The title, with its authors, takes the width the others leave. */}
            <colgroup>
              <col />
              <col style={{ width: 64 }} />
              <col style={{ width: '24%' }} />
              <col style={{ width: 84 }} />
            </colgroup>
            <thead>
              <tr>
                <th>Title</th>
                <th>Year</th>
                <th>Journal</th>
                <th>Citations</th>
              </tr>
            </thead>
            <tbody>
              {summary.topPapers.map((p, i) => (
                <tr key={i}>
                  <td>
                    <strong>{p.title}</strong>
                    <small className="paper-authors">{p.authors === '' ? '—' : p.authors}</small>
                  </td>
                  <td>{p.year === null ? '—' : p.year}</td>
                  <td>{p.journal === '' ? '—' : p.journal}</td>
                  <td>{formatCount(p.citations)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Section>

      <Section
        title="Most productive authors"
        note={noteAt('authors')}
        actions={actions('authors', 'top-authors', ['Author', 'Papers', 'Citations'], authorRows(summary))}
      >
        <div className="card table-card">
          <table className="data-table authors-table" aria-label="Most productive authors">
            <thead>
              <tr>
                <th>Author</th>
                <th>Papers</th>
                <th>Citations</th>
              </tr>
            </thead>
            <tbody>
              {summary.topAuthors.map((a, i) => (
                <tr key={i}>
                  <td>{a.author}</td>
                  <td>{String(a.papers)}</td>
                  <td>{formatCount(a.citations)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Section>
    </div>
  );
}
