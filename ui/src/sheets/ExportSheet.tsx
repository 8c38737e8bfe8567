import { useState } from 'react';
import { exportDatasetCsv, listScreeningRules } from '../api/commands';
import { saveDialog } from '../api/fileDialogs';
import { useNewestAnswer } from '../api/useNewestAnswer';
import { FocusableButton } from '../components/FocusableButton';
import { Icon } from '../components/Icon';
import { LiveStatus } from '../components/LiveStatus';
import { formatCount, rejectionText } from '../format';
import type { ProjectInfo, ScreeningRuleSummary } from '../types';

export interface ExportSheetProps {
  project: ProjectInfo | null;
}

const EXPORT_FAILED = 'The CSV export could not be completed.';

// Core fields, journal ratings and one run's decisions have fixed widths; the
// source columns depend on the data and are only named.
export function exportColumnCount(includeRankings: boolean, withRun: boolean): number {
  return 7 + (includeRankings ? 9 : 0) + (withRun ? 4 : 0);
}

export function exportClosingLine(includeRankings: boolean, includeOriginal: boolean, withRun: boolean): string {
  return (
    `${exportColumnCount(includeRankings, withRun)} columns` +
    (includeOriginal ? ' + source columns' : '') +
    ' · XLSX, BibTeX and RIS arrive after round-trip tests · ' +
    'your research data never leaves this device.'
  );
}

function ExportOption({
  name,
  description,
  checked,
  disabled,
  onChange,
}: {
  name: string;
  description: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <label className={disabled ? 'export-option disabled' : 'export-option'}>
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span className="export-option-text">
        <strong>{name}</strong>
        <small>{description}</small>
      </span>
    </label>
  );
}

export function ExportSheet({ project }: ExportSheetProps) {
  const [includeRankings, setIncludeRankings] = useState(true);
  const [includeOriginal, setIncludeOriginal] = useState(false);
  const [ruleId, setRuleId] = useState<string | null>(null);
  const [runs, setRuns] = useState<ScreeningRuleSummary[]>([]);
  const [exporting, setExporting] = useState(false);
  const [message, setMessage] = useState('');

  const projectPath = project?.projectPath ?? null;

  useNewestAnswer(
    (keep) => {
      setRuns([]);
      setRuleId(null);
      if (projectPath === null) return;
      keep(
        listScreeningRules({ projectPath }),
        setRuns,
        () => setRuns([]),
      );
    },
    [projectPath],
  );

  async function runExport() {
    if (!project) return;
    let path: string | null;
    try {
      path = await saveDialog({
        defaultPath: `${project.projectName}-export.csv`,
        filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
    } catch (reason) {
      setMessage(rejectionText(reason, EXPORT_FAILED));
      return;
    }
    if (typeof path !== 'string' || path === '') return;
    setExporting(true);
    setMessage('');
    try {
      const result = await exportDatasetCsv({
        projectPath: project.projectPath,
        destinationPath: path,
        includeRankings,
        includeOriginal,
        screeningRuleId: ruleId,
      });
      setMessage(`${formatCount(result.recordCount)} records exported successfully.`);
    } catch (reason) {
      setMessage(rejectionText(reason, EXPORT_FAILED));
    } finally {
      setExporting(false);
    }
  }

  const withRun = ruleId !== null;
  const buttonText = exporting
    ? 'Exporting…'
    : project
      ? `Export ${formatCount(project.recordCount)} records (CSV)`
      : 'Export CSV';

  return (
    <div className="page export-page sheet-page">
      <div className="page-heading compact">
        <div className="eyebrow">OUTPUT</div>
        <h1>Export dataset</h1>
        <p className="subtitle">One CSV, everything you choose to put in it.</p>
      </div>
      <section className="card export-form single-step">
        <h2 className="export-form-title">What the file carries</h2>
        <p className="export-note">
          Core fields are always included: Title, Authors, Year, Source title, Cited by, DOI, ISSN.
        </p>
        <ExportOption
          name="Journal intelligence"
          description="ABDC, ABS/AJG, FT50, CiteScore, quartile, SNIP, SJR, publisher, and how each was matched"
          checked={includeRankings}
          onChange={setIncludeRankings}
        />
        <ExportOption
          name="All original source columns"
          description="Every column from your source files, prefixed “Source:”, exactly as imported"
          checked={includeOriginal}
          onChange={setIncludeOriginal}
        />
        <ExportOption
          name="Screening decisions"
          description={
            runs.length === 0
              ? 'Run a quality screening first to enable this'
              : 'Included/excluded, qualifying list and grade, and the recorded reason'
          }
          checked={withRun}
          disabled={runs.length === 0}
          onChange={(checked) => setRuleId(checked && runs.length > 0 ? runs[0].ruleId : null)}
        />
        {withRun && runs.length >= 2 && (
          <select
            className="export-rule-select"
            aria-label="Screening run"
            value={ruleId ?? ''}
            onChange={(e) => setRuleId(e.target.value)}
          >
            {runs.map((run) => (
              <option key={run.ruleId} value={run.ruleId}>
                {run.label} · {run.createdAt.slice(0, 10)}
              </option>
            ))}
          </select>
        )}
        <div className="export-actions">
          <FocusableButton
            className="btn primary wide"
            inactive={exporting}
            disabled={!project}
            title={project ? undefined : 'Create or open a Corvane project before exporting.'}
            onClick={runExport}
          >
            <Icon name="export" size={16} />
            {buttonText}
          </FocusableButton>
          <LiveStatus>{message !== '' && <p className="export-message">{message}</p>}</LiveStatus>
          <p className="privacy">{exportClosingLine(includeRankings, includeOriginal, withRun)}</p>
        </div>
      </section>
    </div>
  );
}
