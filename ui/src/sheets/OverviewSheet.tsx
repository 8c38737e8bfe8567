import { useState, type ReactNode } from 'react';
import { CORE_FIELD_COUNT, type ViewId } from '../constants';
import { Icon } from '../components/Icon';
import { formatCount, papersCount } from '../format';
import type { DatasetSummary, ProjectInfo } from '../types';
import { issueSum, periodChip, yearRows } from './overview';

export interface OverviewSheetProps {
  setView: (view: ViewId) => void;
  dataset: DatasetSummary | null;
  project: ProjectInfo | null;
  openImport: () => void;
}

const NO_DATASET = 'No dataset imported yet';

function Metric({
  label,
  value,
  caption,
  verified,
  onClick,
}: {
  label: string;
  value: string;
  caption: ReactNode;
  verified?: boolean;
  onClick: () => void;
}) {
  return (
    <button type="button" className={verified ? 'metric verified' : 'metric'} onClick={onClick}>
      <span className="metric-text">
        <span className="metric-label">{label}</span>
        <span className="metric-value">{value}</span>
        <span className="metric-caption">{caption}</span>
      </span>
      <span className="metric-chevron">
        <Icon name="chevron" size={14} />
      </span>
    </button>
  );
}

export function OverviewSheet({ setView, dataset, project, openImport }: OverviewSheetProps) {
  const chip = periodChip(dataset);
  const needsReview = dataset ? issueSum(dataset.issues) : null;
  return (
    <div className="page sheet-page overview-page">
      <div className="page-heading with-action">
        <div className="page-heading-text">
          <div className="eyebrow">{dataset ? 'IMPORTED DATASET OVERVIEW' : 'OVERVIEW'}</div>
          <h1>{dataset ? dataset.fileName : 'Welcome to Corvane Studio'}</h1>
          <p className="subtitle">
            {dataset
              ? `${dataset.sourceFormat} recognized successfully. The summary below was calculated privately on this device.`
              : 'Import Scopus, Web of Science or BibTeX files to begin. Everything runs privately on this device.'}
          </p>
        </div>
        {chip && <span className="period-chip">{chip}</span>}
      </div>

      <div className="metrics">
        <Metric
          label="PAPERS"
          value={formatCount(dataset ? papersCount(dataset, project) : null)}
          caption={dataset ? 'Read from selected files' : NO_DATASET}
          onClick={() => setView('dataset')}
        />
        <Metric
          label="JOURNALS"
          value={formatCount(dataset?.uniqueJournals)}
          caption={dataset ? 'Unique source titles' : NO_DATASET}
          onClick={() => setView('journals')}
        />
        <Metric
          label="READY RECORDS"
          value={formatCount(dataset?.readyRecords)}
          caption={
            dataset ? (
              <span className="metric-ok">
                <Icon name="check" size={13} />
                Title recognized
              </span>
            ) : (
              NO_DATASET
            )
          }
          verified={dataset !== null}
          onClick={() => setView('dataset')}
        />
        <Metric
          label="NEEDS REVIEW"
          value={formatCount(needsReview)}
          caption={dataset ? 'Detected import issues' : NO_DATASET}
          onClick={() => setView('dataset')}
        />
      </div>

      {dataset ? (
        <ImportDetails dataset={dataset} setView={setView} />
      ) : (
        <section className="empty-overview card">
          <span className="empty-mark">
            <Icon name="upload" size={22} />
          </span>
          <h2>Start with your first import</h2>
          <p>
            Import one or more Scopus or Web of Science CSV exports. Corvane merges them into a single deduplicated
            dataset, matches journals against the bundled ABDC, ABS/AJG, Scopus and FT50 lists, and saves everything
            into a local .corvane project. Your research data never leaves this device.
          </p>
          <ul>
            <li>Merge multiple database exports with transparent deduplication</li>
            <li>Screen papers by journal quality with saved, re-runnable rules</li>
            <li>Export decisions and datasets as CSV for a methods appendix</li>
          </ul>
          <button type="button" className="btn primary" onClick={openImport}>
            <Icon name="upload" size={15} />
            Import research data
          </button>
        </section>
      )}
    </div>
  );
}

// Folding lives here, so a dataset that replaces another while the sheet is
// shown keeps it, and leaving the sheet forgets it.
export function ImportDetails({ dataset, setView }: { dataset: DatasetSummary; setView: (view: ViewId) => void }) {
  const [unfolded, setUnfolded] = useState(false);
  const rows = yearRows(dataset.years);
  const issues = dataset.issues;
  return (
    <>
      <button type="button" className="details-toggle" onClick={() => setUnfolded((open) => !open)}>
        {unfolded ? 'Hide import details ▴' : 'Import details — publication years, recognition summary ▾'}
      </button>
      <div className="import-results">
        {unfolded && (
          <section className="card real-trend">
            <div className="card-head">
              <div>
                <h2>Publication years</h2>
                <p className="card-sub">Calculated directly from the selected files</p>
              </div>
              <button type="button" className="btn ghost" onClick={() => setView('dataset')}>
                View records
                <Icon name="chevron" size={14} />
              </button>
            </div>
            {rows.length === 0 ? (
              <p className="card-empty">No valid publication years were recognized.</p>
            ) : (
              <div className="year-bars">
                {rows.map((row) => (
                  <div className="year-row" key={row.year}>
                    <span className="year-label">{row.year}</span>
                    <span className="year-track">
                      <span className="year-fill" style={{ width: `${row.width}%` }} />
                    </span>
                    <span className="year-count">{formatCount(row.count)}</span>
                  </div>
                ))}
              </div>
            )}
          </section>
        )}
        {unfolded && (
          <section className="card import-health">
            <div className="card-head">
              <div>
                <h2>Import inspection</h2>
                <p className="card-sub">Recognition and validation summary</p>
              </div>
            </div>
            <span className="pill verified-pill">
              <Icon name="check" size={13} />
              File recognized
            </span>
            <dl className="health-lines">
              <div>
                <dt>Format</dt>
                <dd>{dataset.sourceFormat}</dd>
              </div>
              <div>
                <dt>Mapped core fields</dt>
                <dd>{`${dataset.mappedFields} of ${CORE_FIELD_COUNT}`}</dd>
              </div>
              <div>
                <dt>Ready records</dt>
                <dd>{formatCount(dataset.readyRecords)}</dd>
              </div>
              <div>
                <dt>Unique journals</dt>
                <dd>{formatCount(dataset.uniqueJournals)}</dd>
              </div>
            </dl>
          </section>
        )}
        <section className="card issue-ledger">
          <div className="card-head">
            <div>
              <h2>Items needing review</h2>
              <p className="card-sub">Nothing has been silently discarded</p>
            </div>
            <span className="issue-total">{String(issueSum(issues))}</span>
          </div>
          {issues.length === 0 ? (
            <div className="all-clear">
              <Icon name="check" size={16} />
              <span>
                <strong>No structural issues detected</strong>
                <span>The selected records are ready to use.</span>
              </span>
            </div>
          ) : (
            issues.map((issue, index) => (
              <div className="issue-row" key={index}>
                <span className="issue-mark" aria-hidden="true">
                  !
                </span>
                <span className="issue-text">
                  <strong>{issue.kind}</strong>
                  <span>{issue.guidance}</span>
                </span>
                <span className="issue-count">{formatCount(issue.count)}</span>
              </div>
            ))
          )}
        </section>
      </div>
    </>
  );
}
