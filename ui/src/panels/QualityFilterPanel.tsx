// The journal-quality screening card of the Journals sheet.
//
// Props: { projectPath } — the folder path of the open project (ProjectInfo's
// projectPath). That is all the panel needs: it calls nothing back, and every
// effect goes through the screening commands and the save dialog. Mount it
// only while a project is open; its whole state starts from the defaults each
// time it is mounted and is dropped when it unmounts.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { invokeCommand, saveDialog } from '../bridge';
import { formatCount, reasonAsText } from '../format';
import type { ScreeningDecisionPage, ScreeningRuleSummary, ScreeningRunResult } from '../types';
import {
  ABDC_EDITIONS,
  ABDC_GRADES,
  ABS_GRADES,
  DECISION_SORTS,
  SCOPUS_QUARTILES,
  anyRowOn,
  buildLabel,
  buildRule,
  decisionsFileName,
  defaultRuleSettings,
  qualifiedBy,
  sortArgument,
  type DecisionClass,
  type DecisionSort,
  type RuleSettings,
} from './qualityRule';

export interface QualityFilterPanelProps {
  projectPath: string;
}

const DECISION_LIMIT = 200;

const CLASSES: { key: DecisionClass; text: string; exportText: string }[] = [
  { key: 'all', text: 'All', exportText: 'Export all CSV' },
  { key: 'included', text: 'Included', exportText: 'Export included CSV' },
  { key: 'excluded', text: 'Excluded', exportText: 'Export excluded CSV' },
];

function QualityRow({
  name,
  on,
  onToggle,
  children,
}: {
  name: string;
  on: boolean;
  onToggle: (on: boolean) => void;
  children: ReactNode;
}) {
  return (
    <label className="quality-row">
      <input type="checkbox" checked={on} onChange={(e) => onToggle(e.target.checked)} />
      <span className="quality-name">{name}</span>
      {children}
    </label>
  );
}

export function QualityFilterPanel({ projectPath }: QualityFilterPanelProps) {
  const [settings, setSettings] = useState<RuleSettings>(defaultRuleSettings);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const [result, setResult] = useState<ScreeningRunResult | null>(null);
  const [runs, setRuns] = useState<ScreeningRuleSummary[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [shown, setShown] = useState(false);
  const [decisionClass, setDecisionClass] = useState<DecisionClass>('all');
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<DecisionSort>('source');
  const [page, setPage] = useState<ScreeningDecisionPage | null>(null);
  const [exporting, setExporting] = useState(false);
  const [exportMessage, setExportMessage] = useState('');
  const latestRequest = useRef(0);

  const selected = runs.find((run) => run.ruleId === selectedId) ?? null;

  useEffect(() => {
    let live = true;
    invokeCommand<ScreeningRuleSummary[]>('list_screening_rules', { projectPath })
      .then((list) => {
        if (!live || !Array.isArray(list)) return;
        setRuns(list);
        if (list.length > 0) setSelectedId(list[0].ruleId);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [projectPath]);

  // Requests overlap while the reviewer types; only the newest answer counts.
  useEffect(() => {
    const request = ++latestRequest.current;
    if (selectedId === null) {
      setPage(null);
      return;
    }
    invokeCommand<ScreeningDecisionPage>('list_screening_decisions', {
      projectPath,
      ruleId: selectedId,
      decision: decisionClass,
      query,
      sort: sortArgument(sort),
      limit: DECISION_LIMIT,
      offset: 0,
    }).then(
      (answer) => {
        if (request === latestRequest.current) setPage(answer);
      },
      () => {
        if (request === latestRequest.current) setPage(null);
      },
    );
  }, [projectPath, selectedId, decisionClass, query, sort]);

  // Dropping answers that arrive after the panel is gone.
  useEffect(
    () => () => {
      latestRequest.current += 1;
    },
    [],
  );

  function update<K extends keyof RuleSettings>(key: K, patch: Partial<RuleSettings[K]>) {
    setSettings((current) => ({ ...current, [key]: { ...current[key], ...patch } }));
  }

  async function apply() {
    setRunning(true);
    setError('');
    try {
      const answer = await invokeCommand<ScreeningRunResult>('apply_quality_screening', {
        projectPath,
        label: buildLabel(settings),
        rule: buildRule(settings),
      });
      setResult(answer);
      setShown(true);
      try {
        const list = await invokeCommand<ScreeningRuleSummary[]>('list_screening_rules', { projectPath });
        if (Array.isArray(list)) {
          setRuns(list);
          if (list.length > 0) setSelectedId(list[0].ruleId);
        }
      } catch {
        // The list stays as it was.
      }
    } catch (reason) {
      setError(reasonAsText(reason));
    } finally {
      setRunning(false);
    }
  }

  async function exportDecisions() {
    if (!selected) return;
    const ruleId = selected.ruleId;
    const decision = decisionClass;
    setExporting(true);
    setExportMessage('');
    try {
      const path = await saveDialog({
        defaultPath: decisionsFileName(decision),
        filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
      if (typeof path !== 'string' || path === '') return;
      const written = await invokeCommand<number>('export_screening_csv', {
        projectPath,
        ruleId,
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

  const canApply = anyRowOn(settings);
  const exportText = CLASSES.find((c) => c.key === decisionClass)?.exportText ?? 'Export all CSV';

  return (
    <section className="card quality-panel">
      <div className="quality-panel-head">
        <h3>Journal quality filter</h3>
        <p>Included if the journal meets any checked threshold. Every run is saved for reporting.</p>
      </div>

      <div className="quality-group">
        <div className="criteria-label">Eligibility criteria</div>
        <QualityRow name="Publication years" on={settings.years.on} onToggle={(on) => update('years', { on })}>
          <input
            className="mini"
            type="text"
            inputMode="numeric"
            placeholder="from"
            aria-label="Publication years from"
            value={settings.years.from}
            disabled={!settings.years.on}
            onChange={(e) => update('years', { from: e.target.value })}
          />
          <input
            className="mini"
            type="text"
            inputMode="numeric"
            placeholder="to"
            aria-label="Publication years to"
            value={settings.years.to}
            disabled={!settings.years.on}
            onChange={(e) => update('years', { to: e.target.value })}
          />
        </QualityRow>
        <QualityRow
          name="Document types"
          on={settings.documentTypes.on}
          onToggle={(on) => update('documentTypes', { on })}
        >
          <input
            className="wide"
            type="text"
            placeholder="Article, Review"
            aria-label="Document types"
            value={settings.documentTypes.text}
            disabled={!settings.documentTypes.on}
            onChange={(e) => update('documentTypes', { text: e.target.value })}
          />
        </QualityRow>
        <QualityRow name="Languages" on={settings.languages.on} onToggle={(on) => update('languages', { on })}>
          <input
            className="wide"
            type="text"
            placeholder="English"
            aria-label="Languages"
            value={settings.languages.text}
            disabled={!settings.languages.on}
            onChange={(e) => update('languages', { text: e.target.value })}
          />
        </QualityRow>
      </div>

      <div className="quality-group">
        <div className="criteria-label">Journal quality (any one qualifies)</div>
        <QualityRow name="ABDC" on={settings.abdc.on} onToggle={(on) => update('abdc', { on })}>
          <select
            aria-label="ABDC edition"
            value={settings.abdc.edition}
            disabled={!settings.abdc.on}
            onChange={(e) => update('abdc', { edition: e.target.value })}
          >
            {ABDC_EDITIONS.map((edition) => (
              <option key={edition} value={edition}>
                {edition} edition
              </option>
            ))}
          </select>
          <select
            aria-label="ABDC minimum grade"
            value={settings.abdc.grade}
            disabled={!settings.abdc.on}
            onChange={(e) => update('abdc', { grade: e.target.value })}
          >
            {ABDC_GRADES.map((grade) => (
              <option key={grade} value={grade}>
                {grade} and above
              </option>
            ))}
          </select>
        </QualityRow>
        <QualityRow name="ABS / AJG 2024" on={settings.abs.on} onToggle={(on) => update('abs', { on })}>
          <span />
          <select
            aria-label="ABS / AJG minimum grade"
            value={settings.abs.grade}
            disabled={!settings.abs.on}
            onChange={(e) => update('abs', { grade: e.target.value })}
          >
            {ABS_GRADES.map((grade) => (
              <option key={grade} value={grade}>
                {grade} and above
              </option>
            ))}
          </select>
        </QualityRow>
        <QualityRow name="Scopus CiteScore" on={settings.scopus.on} onToggle={(on) => update('scopus', { on })}>
          <span />
          <select
            aria-label="Scopus minimum quartile"
            value={settings.scopus.quartile}
            disabled={!settings.scopus.on}
            onChange={(e) => update('scopus', { quartile: e.target.value })}
          >
            {SCOPUS_QUARTILES.map((quartile) => (
              <option key={quartile} value={quartile}>
                {quartile} or better
              </option>
            ))}
          </select>
        </QualityRow>
        <QualityRow name="FT50" on={settings.ft50.on} onToggle={(on) => update('ft50', { on })}>
          <span className="quality-hint">membership</span>
          <span />
        </QualityRow>
      </div>

      <div className="quality-actions">
        <button
          type="button"
          className="btn primary"
          disabled={running || !canApply}
          title={canApply ? undefined : 'Enable at least one ranking list.'}
          onClick={apply}
        >
          {running ? 'Screening…' : 'Apply filter to this project'}
        </button>
        {error !== '' && <span className="quality-error">{error}</span>}
      </div>

      {result && (
        <div className="quality-result">
          <p className="quality-counts">
            <strong className="included-count">{formatCount(result.included)}</strong> papers included ·{' '}
            <strong>{formatCount(result.excluded)}</strong> excluded
            {result.excludedMissingJournal > 0 &&
              ` (${formatCount(result.excludedMissingJournal)} of them have no journal title and could not be assessed)`}
          </p>
          <p className="quality-note">
            Rule saved as “{result.label}”. Excluded papers remain in the project with their decision recorded.
          </p>
          {result.exclusionReasons.length > 0 && (
            <div className="reason-breakdown">
              <div className="criteria-label">Why records were excluded</div>
              {result.exclusionReasons.map(([reason, count], i) => (
                <div className="reason-line" key={i}>
                  <span>{reason}</span>
                  <span>{formatCount(count)}</span>
                </div>
              ))}
            </div>
          )}
        </div>
      )}

      {runs.length > 0 && (
        <button type="button" className="btn ghost results-toggle" onClick={() => setShown((s) => !s)}>
          {shown
            ? 'Hide results ▴'
            : `Review results (${formatCount(runs.length)} ${runs.length === 1 ? 'run' : 'runs'}) ▾`}
        </button>
      )}

      {shown && runs.length > 0 && (
        <div className="quality-history">
          <h4>Screening history — click a run to review it</h4>
          {runs.map((run) => (
            <button
              type="button"
              key={run.ruleId}
              className={run.ruleId === selectedId ? 'history-run active-run' : 'history-run'}
              onClick={() => setSelectedId(run.ruleId)}
            >
              <span className="history-label">{run.label}</span>
              <span className="history-counts">
                {formatCount(run.included)} in / {formatCount(run.excluded)} out
              </span>
              <span className="history-date">{run.createdAt.slice(0, 10)}</span>
            </button>
          ))}
        </div>
      )}

      {shown && selected && (
        <div className="quality-decisions">
          <h4>Decisions — {selected.label}</h4>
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
            <button type="button" className="btn secondary" disabled={exporting} onClick={exportDecisions}>
              {exporting ? 'Exporting…' : exportText}
            </button>
          </div>
          {exportMessage !== '' && <p className="quality-note export-note">{exportMessage}</p>}
          {page && (
            <>
              <div className="decisions-scroll">
                <table className="data-table decisions-table">
                  <thead>
                    <tr>
                      <th>Decision</th>
                      <th>Title</th>
                      <th>Year</th>
                      <th>Journal</th>
                      <th>Qualified by</th>
                      <th>Reason</th>
                    </tr>
                  </thead>
                  <tbody>
                    {page.rows.length === 0 ? (
                      <tr>
                        <td colSpan={6} className="empty-row">
                          No decisions match this view.
                        </td>
                      </tr>
                    ) : (
                      page.rows.map((row, i) => (
                        <tr key={i}>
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
                      ))
                    )}
                  </tbody>
                </table>
              </div>
              <p className="quality-note">
                Showing {formatCount(page.rows.length)} of {formatCount(page.total)} decisions
                {page.total > page.rows.length ? ' — export the CSV for the complete list' : ''}.
              </p>
            </>
          )}
        </div>
      )}
    </section>
  );
}
