import { Fragment, useEffect, useRef, useState } from 'react';
import { listImportDuplicates, listPapers, restoreDuplicate } from '../api/commands';
import { useNewestAnswer } from '../api/useNewestAnswer';
import { FocusableButton } from '../components/FocusableButton';
import { Icon } from '../components/Icon';
import { LiveStatus } from '../components/LiveStatus';
import { OptionSelect } from '../components/OptionSelect';
import {
  GapRow,
  HEADER_ROW_INDEX,
  rowIndexOf,
  scrollBoxByKeys,
  stripe,
  tableRowCount,
  useBoxRows,
  usePageRows,
} from '../components/WindowedRows';
import { PAPER_PAGE_SIZE } from '../constants';
import { formatCount, reasonAsText } from '../format';
import type { DatasetSummary, ImportDuplicate, PaperPage, PaperRow, PaperSample, ProjectInfo } from '../types';
import {
  PAPER_SORTS,
  hasNextPage,
  matchingSamples,
  pageFooter,
  pageNumber,
  paperSortArgument,
  previousOffset,
  removedLine,
  restoredMessage,
  type PaperSort,
} from './papers';

export interface PapersSheetProps {
  dataset: DatasetSummary | null;
  project: ProjectInfo | null;
  // Reads the open project again after a record came back into it; answers
  // whether its counts are now the project's own.
  refreshProject: () => Promise<boolean>;
}

export function PapersSheet({ dataset, project, refreshProject }: PapersSheetProps) {
  if (!dataset) {
    return (
      <div className="page sheet-page papers-page">
        <section className="empty-overview card">
          <span className="empty-mark">
            <Icon name="upload" size={22} />
          </span>
          <h2>No dataset loaded</h2>
          <p>
            Import Scopus, Web of Science or BibTeX files — or reopen a saved project — and every record will appear
            here for inspection. Nothing is shown that was not read from your own data.
          </p>
        </section>
      </div>
    );
  }
  return <PapersView dataset={dataset} project={project} refreshProject={refreshProject} />;
}

function PapersView({ dataset, project, refreshProject }: PapersSheetProps & { dataset: DatasetSummary }) {
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<PaperSort>('source');
  const [offset, setOffset] = useState(0);
  const [page, setPage] = useState<PaperPage | null>(null);
  const [duplicates, setDuplicates] = useState<ImportDuplicate[]>([]);
  const [ledgerShown, setLedgerShown] = useState(false);
  const [restoreMessage, setRestoreMessage] = useState('');

  const projectPath = project?.projectPath ?? null;

  // Asked again whenever the project is read again (after a restore), so
  // that the page and its total follow the project.
  useNewestAnswer(
    (keep) => {
      const path = project?.projectPath ?? null;
      if (path === null) {
        setPage(null);
        return;
      }
      keep(
        listPapers({ projectPath: path, query, sort: paperSortArgument(sort), limit: PAPER_PAGE_SIZE, offset }),
        (answer) => setPage(answer && Array.isArray(answer.rows) ? answer : null),
        () => setPage(null),
      );
    },
    [project, query, sort, offset],
  );

  const showDuplicates = (list: ImportDuplicate[]) => setDuplicates(Array.isArray(list) ? list : []);

  const askDuplicatesAgain = useNewestAnswer(
    (keep) => {
      if (projectPath === null) {
        setDuplicates([]);
        return;
      }
      keep(listImportDuplicates({ projectPath }), showDuplicates, () => setDuplicates([]));
    },
    [projectPath],
  );

  async function restore(duplicate: ImportDuplicate) {
    if (projectPath === null) return;
    try {
      await restoreDuplicate({ projectPath, fileName: duplicate.fileName, sourceRow: duplicate.sourceRow });
    } catch (reason) {
      setRestoreMessage(reasonAsText(reason));
      return;
    }
    const done = restoredMessage(duplicate.title, true);
    setRestoreMessage(done);
    await askDuplicatesAgain(listImportDuplicates({ projectPath }), showDuplicates, (reason) =>
      setRestoreMessage(reasonAsText(reason)),
    );
    if (!(await refreshProject())) {
      setRestoreMessage((shown) => (shown === done ? restoredMessage(duplicate.title, false) : shown));
    }
  }

  const samples: PaperSample[] = Array.isArray(dataset.papers) ? dataset.papers : [];
  const rows = page ? page.rows : matchingSamples(samples, query);

  return (
    <div className="page sheet-page papers-page">
      <div className="page-heading with-action">
        <div className="page-heading-text">
          <div className="eyebrow">INSPECTED SOURCE RECORDS</div>
          <h1>Dataset</h1>
          <p className="subtitle">
            {page
              ? `${formatCount(page.total)} records from ${dataset.fileName} — all searchable.`
              : `${formatCount(dataset.totalRecords)} records read from ${dataset.fileName}; save as a project to browse them all.`}
          </p>
        </div>
        {duplicates.length > 0 && (
          <button type="button" className="btn secondary ledger-toggle" onClick={() => setLedgerShown((shown) => !shown)}>
            {ledgerShown ? 'Hide removed duplicates' : `Removed duplicates (${formatCount(duplicates.length)})`}
          </button>
        )}
      </div>

      {/* Once its last pair is restored the ledger stays for what that
          restore said, which would otherwise go with it unread. */}
      {ledgerShown && (duplicates.length > 0 || restoreMessage !== '') && (
        <DuplicatesLedger duplicates={duplicates} restoreMessage={restoreMessage} onRestore={restore} />
      )}

      <section className="card table-card papers-card">
        <div className="table-toolbar">
          <label className="search-box">
            <Icon name="search" size={15} />
            <input
              type="search"
              value={query}
              placeholder="Search title, author, journal, DOI…"
              onChange={(event) => {
                setQuery(event.target.value);
                setOffset(0);
              }}
            />
          </label>
          <div className="table-tools">
            <OptionSelect label="Sort" value={sort} choices={PAPER_SORTS} onChange={setSort} />
          </div>
        </div>
        <PaperTable rows={rows} />
        <div className="table-footer">
          {/* Read out as each search or page answers. */}
          <LiveStatus className="footer-count">
            {page ? pageFooter(page, offset) : `Showing ${formatCount(rows.length)} records`}
          </LiveStatus>
          {page && page.total > PAPER_PAGE_SIZE && (
            <div className="pager">
              <FocusableButton
                className="btn secondary"
                inactive={offset === 0}
                onClick={() => setOffset(previousOffset(offset))}
              >
                Previous
              </FocusableButton>
              <span className="page-number">{pageNumber(offset)}</span>
              <FocusableButton
                className="btn secondary"
                inactive={!hasNextPage(offset, page.total)}
                onClick={() => setOffset(offset + PAPER_PAGE_SIZE)}
              >
                Next
              </FocusableButton>
            </div>
          )}
        </div>
      </section>
    </div>
  );
}

function DuplicatesLedger({
  duplicates,
  restoreMessage,
  onRestore,
}: {
  duplicates: ImportDuplicate[];
  restoreMessage: string;
  onRestore: (duplicate: ImportDuplicate) => void;
}) {
  const list = useRef<HTMLDivElement>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  const shown = usePageRows({
    count: duplicates.length,
    estimate: () => LEDGER_PAIR_HEIGHT,
    list,
    gap: LEDGER_GAP,
    reachable: true,
  });
  // A restored pair takes its button with it: the keyboard moves on to the
  // pair that took its place (or the last one, or the heading once no pair
  // is left), never to the page's start.
  const pressed = useRef<number | null>(null);
  useEffect(() => {
    const index = pressed.current;
    if (index === null || document.activeElement !== document.body) return;
    pressed.current = null;
    const at = Math.min(index, duplicates.length - 1);
    const next = list.current?.querySelector<HTMLButtonElement>(`[data-index="${at}"] .restore-button`);
    (next ?? heading.current)?.focus();
  }, [duplicates]);
  return (
    <section className="card duplicates-ledger">
      <h2 className="ledger-heading" tabIndex={-1} ref={heading}>
        Duplicates removed during import — each shown with the record kept in its place. Disagree with one? Restore it.
      </h2>
      <LiveStatus>{restoreMessage !== '' && <p className="ledger-message">{restoreMessage}</p>}</LiveStatus>
      <div className="ledger-pairs" ref={list} onFocus={shown.onFocus} style={{ paddingBottom: shown.after }}>
        {shown.rows.map(({ index, gapBefore }) => {
          const duplicate = duplicates[index];
          // The first and last pairs are drawn with those in view, so pairs
          // not drawn may stand between any two drawn ones.
          return (
            <div
              className="ledger-pair"
              key={`${index}:${duplicate.fileName}:${duplicate.sourceRow}`}
              data-index={index}
              ref={shown.measure}
              style={gapBefore > 0 ? { marginTop: gapBefore } : undefined}
            >
              <div className="ledger-half kept">
                <span className="status verified-state">Kept</span>
                <strong>{duplicate.keptTitle ?? duplicate.title}</strong>
                <span className="ledger-line">{duplicate.keptFile ?? '—'}</span>
              </div>
              <div className="ledger-half removed">
                <span className="status review-state">Removed</span>
                <strong>{duplicate.title}</strong>
                <span className="ledger-line">{removedLine(duplicate)}</span>
              </div>
              <button
                type="button"
                className="btn secondary restore-button"
                title="Not a duplicate? Add this record back into the dataset."
                onClick={() => {
                  pressed.current = index;
                  onRestore(duplicate);
                }}
              >
                Not a duplicate — restore
              </button>
            </div>
          );
        })}
      </div>
    </section>
  );
}

const PAPER_ROW_HEIGHT = 54;
const PAPERS_TABLE_NAME = 'Papers';
const LEDGER_PAIR_HEIGHT = 62;
// The ledger's pairs stand this far apart (its column gap).
const LEDGER_GAP = 8;

function PaperTable({ rows }: { rows: (PaperRow | PaperSample)[] }) {
  const box = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const shown = useBoxRows({ count: rows.length, estimate: () => PAPER_ROW_HEIGHT, list: body, box });
  // The rows hold nothing to focus: the box is the Tab stop that the keys scroll.
  return (
    <div
      className="table-scroll"
      ref={box}
      tabIndex={0}
      role="region"
      aria-label={PAPERS_TABLE_NAME}
      onKeyDown={scrollBoxByKeys}
    >
      <table className="data-table windowed papers-table" aria-label={PAPERS_TABLE_NAME} aria-rowcount={tableRowCount(rows.length)}>
        <colgroup>
          <col />
          <col style={{ width: 64 }} />
          <col style={{ width: '24%' }} />
          <col style={{ width: 84 }} />
          <col style={{ width: 96 }} />
        </colgroup>
        <thead>
          <tr aria-rowindex={HEADER_ROW_INDEX}>
            <th>Title &amp; authors</th>
            <th>Year</th>
            <th>Journal</th>
            <th>Citations</th>
            <th>DOI</th>
          </tr>
        </thead>
        <tbody ref={body}>
          {shown.rows.map(({ index, gapBefore }) => {
            const row = rows[index];
            return (
              <Fragment key={index}>
                <GapRow height={gapBefore} columns={5} />
                <tr data-index={index} ref={shown.measure} className={stripe(index)} aria-rowindex={rowIndexOf(index)}>
                  <td>
                    <strong className="paper-title">{row.title ? row.title : 'Title needs review'}</strong>
                    <span className="paper-authors">{row.authors ? row.authors : 'No authors recognized'}</span>
                  </td>
                  <td className="nowrap">{row.year === null || row.year === undefined ? '—' : String(row.year)}</td>
                  <td className="muted-cell">{row.journal ? row.journal : '—'}</td>
                  <td className="nowrap">
                    {row.citations === null || row.citations === undefined ? '—' : String(row.citations)}
                  </td>
                  <td>
                    {row.doi ? (
                      <span className="status verified-state">DOI present</span>
                    ) : (
                      <span className="status review-state">No DOI</span>
                    )}
                  </td>
                </tr>
              </Fragment>
            );
          })}
          <GapRow height={shown.after} columns={5} />
        </tbody>
      </table>
    </div>
  );
}
