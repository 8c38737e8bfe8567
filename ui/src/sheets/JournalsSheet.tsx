import { Fragment, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { shownAbdcEdition, useAbdcEditions } from '../api/abdcEditions';
import { getTitleMatching, setTitleMatching } from '../api/commands';
import { useNewestAnswer } from '../api/useNewestAnswer';
import { Icon } from '../components/Icon';
import { OptionSelect } from '../components/OptionSelect';
import { LiveStatus } from '../components/LiveStatus';
import { GapRow, HEADER_ROW_INDEX, rowIndexOf, stripe, tableRowCount, usePageRows } from '../components/WindowedRows';
import { formatCount, papersCount } from '../format';
import { QualityFilterPanel } from '../panels/QualityFilterPanel';
import type { DatasetSummary, JournalMatch, ProjectInfo } from '../types';
import {
  JOURNAL_FILTERS,
  JOURNAL_SORTS,
  TITLE_MATCHING_LEVELS,
  dashIfEmpty,
  deriveJournalRows,
  detailLine,
  editionsBundled,
  journalKey,
  journalsShown,
  lineUnderTitle,
  movesWithoutChoosing,
  rankingCheck,
  reopenedNotice,
  type JournalFilter,
  type JournalSort,
} from './journals';

export interface JournalsSheetProps {
  dataset: DatasetSummary | null;
  project: ProjectInfo | null;
  // Reopens the open project (after the title-matching level changed) and
  // then says `notice` aloud; does nothing when no project is open.
  reload: (notice: string) => Promise<void>;
}

export function JournalsSheet({ dataset, project, reload }: JournalsSheetProps) {
  if (!dataset) {
    return (
      <div className="page sheet-page journals-page">
        <section className="empty-overview card">
          <span className="empty-mark">
            <Icon name="journals" size={22} />
          </span>
          <h2>No journals to evaluate yet</h2>
          <p>
            Import a dataset and every unique journal will be matched here against the bundled ABDC, ABS/AJG, Scopus
            and FT50 reference lists. Only an exact ISSN match is ever marked verified, and no ranking is shown that was
            not found in the bundled data.
          </p>
        </section>
      </div>
    );
  }
  return <JournalsView dataset={dataset} project={project} reload={reload} />;
}

function JournalsView({
  dataset,
  project,
  reload,
}: {
  dataset: DatasetSummary;
  project: ProjectInfo | null;
  reload: (notice: string) => Promise<void>;
}) {
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<string | null>(null);
  const [filter, setFilter] = useState<JournalFilter>('all');
  const [sort, setSort] = useState<JournalSort>('papers');
  const [level, setLevel] = useState(1);
  const editions = useAbdcEditions();
  const shownEdition = shownAbdcEdition(editions);
  // A level the arrow keys moved the select to: shown, not yet applied.
  const [pending, setPending] = useState<number | null>(null);
  const keyed = useRef(false);

  useNewestAnswer((keep) => {
    keep(getTitleMatching(), (answer) => {
      if (typeof answer === 'number') setLevel(answer);
    });
  }, []);

  async function chooseLevel(chosen: number) {
    setLevel(chosen);
    setPending(null);
    try {
      await setTitleMatching({ level: chosen });
    } catch {
      return;
    }
    await reload(reopenedNotice(chosen));
  }

  // A level reopens the project, which moves to the Overview: that happens
  // only once it is chosen (a click in the list, or Enter), never while the
  // arrow keys walk the options of the closed select.
  function levelKeyDown(event: KeyboardEvent<HTMLSelectElement>) {
    if (event.key === 'Enter' && pending !== null) {
      event.preventDefault();
      void chooseLevel(pending);
      return;
    }
    keyed.current = movesWithoutChoosing(event);
  }

  function levelChanged(chosen: number) {
    const byKeys = keyed.current;
    keyed.current = false;
    if (byKeys) setPending(chosen === level ? null : chosen);
    else void chooseLevel(chosen);
  }

  const collator = useMemo(() => new Intl.Collator(), []);
  const journals = useMemo(() => (Array.isArray(dataset.journals) ? dataset.journals : []), [dataset.journals]);
  const rows = useMemo(
    () => deriveJournalRows(journals, search, filter, sort, collator),
    [journals, search, filter, sort, collator],
  );
  const shownLevel = pending ?? level;
  const hint = TITLE_MATCHING_LEVELS.find((choice) => choice.level === shownLevel)?.hint ?? '';
  const lines = useMemo(() => tableLines(rows, expanded), [rows, expanded]);
  const trimmed = search.trim();
  const emptyMessage = rows.length === 0 && trimmed !== '' ? `No journals match “${trimmed}”.` : null;

  return (
    <div className="page sheet-page table-page journals-page">
      <div className="page-heading compact">
        <div className="page-heading-text">
          <div className="eyebrow">STEP 2 · JOURNAL QUALITY</div>
          <h1>Where were these papers published?</h1>
          <p className="subtitle">
            {`Your ${formatCount(papersCount(dataset, project))} papers appeared in ${formatCount(dataset.uniqueJournals)} journals. ` +
              'Corvane looked each one up in four standard quality lists so you can keep only the papers that meet your criteria.'}
          </p>
        </div>
      </div>

      <div className="matching-bar">
        <label className="matching-select">
          <span>Title matching</span>
          <select
            value={shownLevel}
            onKeyDown={levelKeyDown}
            onKeyUp={() => (keyed.current = false)}
            onBlur={() => setPending(null)}
            onChange={(event) => levelChanged(Number(event.target.value))}
          >
            {TITLE_MATCHING_LEVELS.map((choice) => (
              <option key={choice.level} value={choice.level}>
                {choice.text}
              </option>
            ))}
          </select>
        </label>
        <span className="matching-hint">{pending === null ? hint : `${hint} Press Enter to apply.`}</span>
      </div>

      <details className="explainer">
        <summary>What are these ratings, and where do they come from?</summary>
        <dl>
          <dt>ABDC</dt>
          <dd>
            Australian Business Deans Council Journal Quality List. Grades A*, A, B, C. {editionsBundled(editions)}; you
            choose which edition to screen against.
          </dd>
          <dt>ABS / AJG</dt>
          <dd>Chartered ABS Academic Journal Guide 2024. Grades 4*, 4, 3, 2, 1.</dd>
          <dt>FT50</dt>
          <dd>
            The Financial Times list of 50 journals used in its business school research rank. Membership only — no
            grade.
          </dd>
          <dt>CiteScore, quartile, SNIP, SJR</dt>
          <dd>
            Scopus source metrics, from Elsevier’s published source list. CiteScore is average citations per document;
            the quartile (Q1 best, Q4 lowest) is its rank within the journal’s subject field. SNIP and SJR are
            field-normalised alternatives — SNIP corrects for how often a field cites, SJR weights citations by the
            prestige of the citing journal.
          </dd>
          <dt>Ranking check</dt>
          <dd>
            <strong>Verified</strong> — the journal was identified by its ISSN, so the rating is certainly the right
            journal. <strong>Check name</strong> — only the journal name matched, so confirm it before citing the rating
            (two journals can share a name). <strong>Not listed</strong> — this journal is not in the bundled lists,
            which is not a judgement of quality.
          </dd>
        </dl>
        <p>
          All lists are bundled with the app and read locally. Exact file versions and hashes: <code>app/data/MANIFEST.md</code>.
        </p>
      </details>

      {project && <QualityFilterPanel projectPath={project.projectPath} />}

      <section className="card data-card journal-card">
        <div className="table-toolbar">
          <label className="search-box">
            <Icon name="search" size={15} />
            <input
              type="search"
              value={search}
              placeholder="Search journal, ISSN or publisher…"
              onChange={(event) => setSearch(event.target.value)}
            />
          </label>
          <div className="table-tools">
            <OptionSelect label="Filter" value={filter} choices={JOURNAL_FILTERS} onChange={setFilter} />
            <OptionSelect label="Sort" value={sort} choices={JOURNAL_SORTS} onChange={setSort} />
          </div>
        </div>
        {/* Read out as each search or filter narrows the table. */}
        <LiveStatus className="visually-hidden">{journalsShown(rows.length, journals.length)}</LiveStatus>
        <table
          className="data-table windowed journals-table"
          aria-label={JOURNALS_TABLE_NAME}
          aria-rowcount={tableRowCount(emptyMessage ? 1 : lines.length)}
        >
          <colgroup>
            <col />
            <col style={{ width: 88 }} />
            <col style={{ width: 88 }} />
            <col style={{ width: 88 }} />
            <col style={{ width: 88 }} />
            <col style={{ width: 116 }} />
          </colgroup>
          <thead>
            <tr aria-rowindex={HEADER_ROW_INDEX}>
              <th>Journal</th>
              <th>Papers</th>
              <th>ABDC {shownEdition}</th>
              <th>ABS</th>
              <th>Quartile</th>
              <th>Ranking check</th>
            </tr>
          </thead>
          <JournalRows lines={lines} expanded={expanded} setExpanded={setExpanded} emptyMessage={emptyMessage} />
        </table>
        <div className="table-footer">
          <span>
            {`${formatCount(dataset.matchedJournals)} of ${formatCount(dataset.uniqueJournals)} matched · No fuzzy matches applied`}
          </span>
        </div>
      </section>
    </div>
  );
}

// A journal row, or the detail row under the expanded one: each is one row
// of the table, drawn only near the visible part of the page.
type TableLine = { row: JournalMatch; detail: boolean };

function tableLines(rows: JournalMatch[], expanded: string | null): TableLine[] {
  const all: TableLine[] = [];
  for (const row of rows) {
    all.push({ row, detail: false });
    if (expanded !== null && journalKey(row) === expanded) all.push({ row, detail: true });
  }
  return all;
}

const ROW_HEIGHT = 54;
const DETAIL_HEIGHT = 36;
const JOURNALS_TABLE_NAME = 'Journals';

function JournalRows({
  lines,
  expanded,
  setExpanded,
  emptyMessage,
}: {
  lines: TableLine[];
  expanded: string | null;
  setExpanded: (change: (current: string | null) => string | null) => void;
  emptyMessage: string | null;
}) {
  const body = useRef<HTMLTableSectionElement>(null);
  // One row is open at a time, so one id names its details.
  const detailId = `${useId()}-detail`;
  const shown = usePageRows({
    count: lines.length,
    estimate: (index) => (lines[index].detail ? DETAIL_HEIGHT : ROW_HEIGHT),
    list: body,
    reachable: true,
  });
  return (
    <tbody ref={body} onFocus={shown.onFocus}>
      {emptyMessage !== null && (
        <tr aria-rowindex={rowIndexOf(0)}>
          <td colSpan={6} className="empty-row">
            {emptyMessage}
          </td>
        </tr>
      )}
      {shown.rows.map(({ index, gapBefore }) => {
        const { row, detail } = lines[index];
        // Keyed by journal, not by place: opening a row below the open one
        // moves it up a line, and its button must stay the element that has
        // the keyboard focus.
        const key = journalKey(row);
        return (
          <Fragment key={detail ? `${key}:detail` : key}>
            <GapRow height={gapBefore} columns={6} />
            {detail ? (
              <tr
                id={detailId}
                className={stripe(index, 'expanded-detail')}
                data-index={index}
                aria-rowindex={rowIndexOf(index)}
                ref={shown.measure}
              >
                <td colSpan={6}>{detailLine(row)}</td>
              </tr>
            ) : (
              <JournalRow
                index={index}
                measure={shown.measure}
                row={row}
                expanded={expanded === key}
                detailId={detailId}
                onToggle={() => setExpanded((current) => (current === key ? null : key))}
              />
            )}
          </Fragment>
        );
      })}
      <GapRow height={shown.after} columns={6} />
    </tbody>
  );
}

function JournalRow({
  index,
  measure,
  row,
  expanded,
  detailId,
  onToggle,
}: {
  index: number;
  measure: (element: Element | null) => void;
  row: JournalMatch;
  expanded: boolean;
  detailId: string;
  onToggle: () => void;
}) {
  const check = rankingCheck(row.matchedBy);
  return (
    <tr
      className={stripe(index, expanded ? 'expandable-row expanded' : 'expandable-row')}
      onClick={onToggle}
      data-index={index}
      aria-rowindex={rowIndexOf(index)}
      ref={measure}
    >
      <td>
        {/* The whole row opens with a click; this button makes it reachable by
            keyboard. Enter and Space press it, and its click reaches the
            row's handler like any other click in the row. */}
        <button
          type="button"
          className="row-toggle"
          aria-expanded={expanded}
          aria-controls={expanded ? detailId : undefined}
        >
          <strong className="journal-name">{row.journal}</strong>
          <span className="journal-line">{lineUnderTitle(row.matchedBy, expanded)}</span>
        </button>
      </td>
      <td className="nowrap">{String(row.papers)}</td>
      <td className="nowrap">
        {typeof row.abdc2025 === 'string' && row.abdc2025 !== '' ? (
          <span className="rank-badge">{row.abdc2025}</span>
        ) : (
          '—'
        )}
      </td>
      <td className="nowrap">{dashIfEmpty(row.abs)}</td>
      <td className="nowrap">{dashIfEmpty(row.citeScoreQuartile)}</td>
      <td>
        <span className={check.verified ? 'status verified-state' : 'status review-state'} title={check.tooltip}>
          {check.verified && <Icon name="check" size={12} />}
          {check.verified ? ' Verified' : check.text}
        </span>
      </td>
    </tr>
  );
}
