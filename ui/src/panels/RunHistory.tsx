// The saved screening runs of the project, newest first; choosing one shows
// its decisions below.
import { formatCount } from '../format';
import type { ScreeningRuleSummary } from '../types';

export interface RunHistoryProps {
  runs: ScreeningRuleSummary[];
  selectedId: string | null;
  onSelect: (ruleId: string) => void;
  shown: boolean;
  onToggle: () => void;
}

export function RunHistory({ runs, selectedId, onSelect, shown, onToggle }: RunHistoryProps) {
  if (runs.length === 0) return null;
  return (
    <>
      <button type="button" className="btn ghost results-toggle" onClick={onToggle}>
        {shown
          ? 'Hide results ▴'
          : `Review results (${formatCount(runs.length)} ${runs.length === 1 ? 'run' : 'runs'}) ▾`}
      </button>

      {shown && (
        <div className="quality-history">
          <h4>Screening history — click a run to review it</h4>
          {runs.map((run) => (
            <button
              type="button"
              key={run.ruleId}
              className={run.ruleId === selectedId ? 'history-run active-run' : 'history-run'}
              onClick={() => onSelect(run.ruleId)}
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
    </>
  );
}
