// The decisions of the chosen run: filtered by class, searched, sorted, and
// exported as CSV. It stays mounted while hidden, so that its choices (and
// the page it fetched) are still there when the results are shown again.
import { Fragment, useId, useRef, useState } from 'react';
import { exportScreeningCsv, listScreeningDecisions } from '../api/commands';
import { saveDialog } from '../api/fileDialogs';
import { useNewestAnswer } from '../api/useNewestAnswer';
import { FocusableButton } from '../components/FocusableButton';
import { LiveStatus } from '../components/LiveStatus';
import {
  GapRow,
  HEADER_ROW_INDEX,
  rowIndexOf,
  scrollBoxByKeys,
  stripe,
  tableRowCount,
  useBoxRows,
} from '../components/WindowedRows';
import { formatCount, reasonAsText } from '../format';
import type { ScreeningDecision, ScreeningDecisionPage, ScreeningRuleSummary } from '../types';
import {
  DECISION_SORTS,
  decisionsFileName,
  qualifiedBy,
  sortArgument,
  type DecisionClass,
  type DecisionSort,
} from './qualityRule';

export interface DecisionBrowserProps {
  projectPath: string;
  run: ScreeningRuleSummary | null;
  shown: boolean;
}

const DECISION_LIMIT = 200;

const CLASSES: { key: DecisionClass; text: string; exportText: string }[] = [
  { key: 'all', text: 'All', exportText: 'Export all CSV' },
  { key: 'included', text: 'Included', exportText: 'Export included CSV' },
  { key: 'excluded', text: 'Excluded', exportText: 'Export excluded CSV' },
];

export function DecisionBrowser({ projectPath, run, shown }: DecisionBrowserProps) {
  const [decisionClass, setDecisionClass] = useState<DecisionClass>('all');
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<DecisionSort>('source');
  const [page, setPage] = useState<ScreeningDecisionPage | null>(null);
  const [exporting, setExporting] = useState(false);
  const [exportMessage, setExportMessage] = useState('');
  const headingId = useId();

  const ruleId = run?.ruleId ?? null;

  useNewestAnswer(
    (keep) => {
      if (ruleId === null) {
        setPage(null);
        return;
      }
      keep(
        listScreeningDecisions({
          projectPath,
          ruleId,
          decision: decisionClass,
          query,
          sort: sortArgument(sort),
          limit: DECISION_LIMIT,
          offset: 0,
        }),
        setPage,
        () => setPage(null),
      );
    },
    [projectPath, ruleId, decisionClass, query, sort],
  );

  async function exportDecisions() {
    if (!run) return;
    const chosenRule = run.ruleId;
    const decision = decisionClass;
    setExporting(true);
    setExportMessage('');
    try {
      const path = await saveDialog({
        defaultPath: decisionsFileName(decision),
        filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
      if (typeof path !== 'string' || path === '') return;
      const written = await exportScreeningCsv({
        projectPath,
        ruleId: chosenRule,
        decision,
        destinationPath: path,
      });
      setExportMessage(`${formatCount(written)} decisions exported.`);
    } catch (reason) {
      setExportMessage(reasonAsText(reason));
    } finally {
      setExporting(false);
    }
  }

  if (!shown || !run) return null;
  const exportText = CLASSES.find((c) => c.key === decisionClass)?.exportText ?? 'Export all CSV';

  return (
    <div className="quality-decisions">
      <h4 id={headingId}>Decisions — {run.label}</h4>
      <div className="quality-decisions-tools">
        <div className="decision-tabs">
          {CLASSES.map((c) => (
            <button
              type="button"
              key={c.key}
              className={c.key === decisionClass ? 'decision-tab active' : 'decision-tab'}
              aria-pressed={c.key === decisionClass}
              onClick={() => setDecisionClass(c.key)}
            >
              {c.text}
            </button>
          ))}
        </div>
        <input
          type="search"
          className="decision-search"
          placeholder="Search title, journal or author…"
          aria-label="Search decisions"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        <select aria-label="Sort decisions" value={sort} onChange={(e) => setSort(e.target.value as DecisionSort)}>
          {DECISION_SORTS.map((s) => (
            <option key={s.key} value={s.key}>
              {s.text}
            </option>
          ))}
        </select>
        <FocusableButton className="btn secondary" inactive={exporting} onClick={exportDecisions}>
          {exporting ? 'Exporting…' : exportText}
        </FocusableButton>
      </div>
      <LiveStatus>{exportMessage !== '' && <p className="quality-note export-note">{exportMessage}</p>}</LiveStatus>
      {page && <DecisionTable rows={page.rows} labelledBy={headingId} />}
      {/* Read out as each search, class or sort answers. */}
      <LiveStatus>
        {page && (
          <p className="quality-note">
            Showing {formatCount(page.rows.length)} of {formatCount(page.total)} decisions
            {page.total > page.rows.length ? ' — export the CSV for the complete list' : ''}.
          </p>
        )}
      </LiveStatus>
    </div>
  );
}

const DECISION_ROW_HEIGHT = 54;

function DecisionTable({ rows, labelledBy }: { rows: ScreeningDecision[]; labelledBy: string }) {
  const box = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const shown = useBoxRows({ count: rows.length, estimate: () => DECISION_ROW_HEIGHT, list: body, box });
  const empty = rows.length === 0;
  // As in the papers table, the box is the Tab stop that the keys scroll.
  return (
    <div
      className="decisions-scroll"
      ref={box}
      tabIndex={0}
      role="region"
      aria-labelledby={labelledBy}
      onKeyDown={scrollBoxByKeys}
    >
      <table
        className="data-table windowed decisions-table"
        aria-labelledby={labelledBy}
        aria-rowcount={tableRowCount(empty ? 1 : rows.length)}
      >
        <colgroup>
          <col style={{ width: 96 }} />
          <col />
          <col style={{ width: 64 }} />
          <col style={{ width: '20%' }} />
          <col style={{ width: 112 }} />
          <col style={{ width: '32ch' }} />
        </colgroup>
        <thead>
          <tr aria-rowindex={HEADER_ROW_INDEX}>
            <th>Decision</th>
            <th>Title</th>
            <th>Year</th>
            <th>Journal</th>
            <th>Qualified by</th>
            <th>Reason</th>
          </tr>
        </thead>
        <tbody ref={body}>
          {empty && (
            <tr aria-rowindex={rowIndexOf(0)}>
              <td colSpan={6} className="empty-row">
                No decisions match this view.
              </td>
            </tr>
          )}
          {shown.rows.map(({ index, gapBefore }) => {
            const row = rows[index];
            return (
              <Fragment key={index}>
                <GapRow height={gapBefore} columns={6} />
                <tr data-index={index} ref={shown.measure} className={stripe(index)} aria-rowindex={rowIndexOf(index)}>
                  <td>
                    {row.decision === 'included' ? (
                      <span className="status verified-state">Included</span>
                    ) : (
                      <span className="status review-state">Excluded</span>
                    )}
                  </td>
                  <td>
                    <strong>{row.title}</strong>
                    <small className="decision-authors">{row.authors === '' ? '—' : row.authors}</small>
                  </td>
                  <td>{row.year === null ? '—' : row.year}</td>
                  <td>{row.journal === '' ? '—' : row.journal}</td>
                  <td>{qualifiedBy(row.qualifyingList, row.qualifyingGrade)}</td>
                  <td className="decision-reason">{row.reason}</td>
                </tr>
              </Fragment>
            );
          })}
          <GapRow height={shown.after} columns={6} />
        </tbody>
      </table>
    </div>
  );
}
