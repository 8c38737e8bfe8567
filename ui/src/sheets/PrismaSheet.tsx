import { useId, useRef, useState } from 'react';
import { listScreeningRules, loadPrismaReport, savePrismaReport } from '../api/commands';
import { useNewestAnswer } from '../api/useNewestAnswer';
import { PrismaDiagram } from '../charts/PrismaDiagram';
import { figureFileName, saveFigurePng } from '../charts/figureExport';
import {
  OTHER_ARM_KEYS,
  PRISMA_FIELDS,
  emptyReport,
  parseStoredReport,
  prismaBoxTexts,
  prismaCounts,
  reportJson,
  type PrismaKey,
  type PrismaReport,
} from '../charts/prisma';
import { Icon } from '../components/Icon';
import { SaveNote } from '../components/SaveNote';
import type { ViewId } from '../constants';
import type { DatasetSummary, ProjectInfo, SaveOutcome, ScreeningRuleSummary } from '../types';

export interface PrismaSheetProps {
  project: ProjectInfo | null;
  dataset: DatasetSummary | null;
  setView: (view: ViewId) => void;
}

export function PrismaSheet({ project, dataset, setView }: PrismaSheetProps) {
  const [runs, setRuns] = useState<ScreeningRuleSummary[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [report, setReport] = useState<PrismaReport>(emptyReport);
  const [otherArm, setOtherArm] = useState(false);
  const [figureSaved, setFigureSaved] = useState<SaveOutcome>(null);
  const reportRef = useRef(report);
  const chartRef = useRef<SVGSVGElement>(null);
  const boxListId = useId();

  useNewestAnswer(
    (keep) => {
      if (!project) return;
      const projectPath = project.projectPath;
      keep(
        listScreeningRules({ projectPath }),
        (list) => {
          const received = Array.isArray(list) ? list : [];
          setRuns(received);
          setSelectedId(received.length > 0 ? received[0].ruleId : null);
        },
        () => {
          setRuns([]);
          setSelectedId(null);
        },
      );
      keep(loadPrismaReport({ projectPath }), (text) => {
        const stored = parseStoredReport(text);
        if (stored) {
          reportRef.current = stored;
          setReport(stored);
        }
      });
    },
    [project],
  );

  if (!project || !dataset) {
    return (
      <div className="page sheet-page prisma-page">
        <div className="empty-overview card">
          <div className="empty-mark">
            <Icon name="overview" size={22} />
          </div>
          <h2>No project open</h2>
          <p>Import and save a project, then this sheet draws your PRISMA flow from the records themselves.</p>
        </div>
      </div>
    );
  }

  // Every keystroke is saved whole and unawaited; the back-end runs them in
  // arrival order, so the last one sent is the one that stays.
  function change(key: PrismaKey, text: string) {
    const next = { ...reportRef.current, [key]: text } as PrismaReport;
    reportRef.current = next;
    setReport(next);
    if (project) {
      savePrismaReport({ projectPath: project.projectPath, reportJson: reportJson(next) }).catch(() => {});
    }
  }

  const selected = runs.find((run) => run.ruleId === selectedId) ?? null;
  const computed = prismaCounts(project, selected ? selected.excluded : 0);
  const fields = PRISMA_FIELDS.filter((field) => otherArm || !OTHER_ARM_KEYS.includes(field.key));

  return (
    <div className="page sheet-page prisma-page">
      <div className="page-heading compact with-action">
        <div className="page-heading-text">
          <div className="eyebrow">REPORTING STANDARD</div>
          <h1>PRISMA 2020 flow</h1>
          <p className="subtitle">
            Computed from your records where possible. Click a solid box to open the sheet behind it.
          </p>
        </div>
        <button
          type="button"
          className="btn primary"
          onClick={async () => {
            const outcome = await saveFigurePng(chartRef.current, figureFileName(project.projectName, 'prisma-flow'));
            if (outcome) setFigureSaved(outcome);
          }}
        >
          <Icon name="export" size={15} />
          Save figure (PNG)
        </button>
      </div>
      <SaveNote outcome={figureSaved} />

      <div className="prisma-run-picker">
        {runs.length > 0 ? (
          <label className="run-select">
            <span>Screening run</span>
            <select value={selectedId ?? ''} onChange={(e) => setSelectedId(e.target.value)}>
              {runs.map((run) => (
                <option key={run.ruleId} value={run.ruleId}>
                  {run.label} · {run.createdAt.slice(0, 10)}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <p className="one-line-note">
            No screening run yet — apply a journal quality filter and the screening stage fills in.{' '}
            <button type="button" className="linkish" onClick={() => setView('journals')}>
              Go to Journals
            </button>
          </p>
        )}
        <label className="arm-toggle">
          <input type="checkbox" checked={otherArm} onChange={(e) => setOtherArm(e.target.checked)} />
          Include searches outside databases
        </label>
      </div>

      <div className="chart-card">
        <PrismaDiagram
          computed={computed}
          manual={report}
          setView={setView}
          chartRef={chartRef}
          showOtherArm={otherArm}
          describedBy={boxListId}
        />
        <ul id={boxListId} className="visually-hidden">
          {prismaBoxTexts(computed, report, otherArm).map(({ box, lines }) => (
            <li key={box}>{lines.join(' ')}</li>
          ))}
        </ul>
      </div>

      <div className="section-head">
        <h2 className="section-label">Figures only you can supply</h2>
      </div>
      <div className="card prisma-inputs">
        <p className="prisma-inputs-intro">
          Corvane cannot read full texts or run searches outside your files, so these boxes are yours. They save with
          the project and appear in the diagram and the exported figure.
        </p>
        {fields.map((field) => (
          <label key={field.key} className="prisma-input-row">
            <span className="prisma-caption">{field.caption}</span>
            <input
              type="text"
              data-key={field.key}
              value={report[field.key]}
              placeholder={field.placeholder}
              onChange={(e) => change(field.key, e.target.value)}
            />
          </label>
        ))}
      </div>
    </div>
  );
}
