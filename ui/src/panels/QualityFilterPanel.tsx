// The journal-quality screening card of the Journals sheet: the rule form,
// the history of saved runs and the decisions of the run chosen there.
//
// Props: { projectPath } — the folder path of the open project (ProjectInfo's
// projectPath). That is all the panel needs: it calls nothing back, and every
// effect goes through the screening commands and the save dialog. Mount it
// only while a project is open; its whole state starts from the defaults each
// time it is mounted and is dropped when it unmounts.
import { useState } from 'react';
import { listScreeningRules } from '../api/commands';
import { useNewestAnswer } from '../api/useNewestAnswer';
import type { ScreeningRuleSummary } from '../types';
import { DecisionBrowser } from './DecisionBrowser';
import { RuleForm } from './RuleForm';
import { RunHistory } from './RunHistory';

export interface QualityFilterPanelProps {
  projectPath: string;
}

export function QualityFilterPanel({ projectPath }: QualityFilterPanelProps) {
  const [runs, setRuns] = useState<ScreeningRuleSummary[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [shown, setShown] = useState(false);

  // A fresh list selects its newest run; a list that cannot be read leaves
  // the history as it was.
  function showRuns(list: ScreeningRuleSummary[]) {
    setRuns(list);
    if (list.length > 0) setSelectedId(list[0].ruleId);
  }

  const askRunsAgain = useNewestAnswer((keep) => {
    keep(listScreeningRules({ projectPath }), showRuns);
  }, [projectPath]);

  async function applied() {
    setShown(true);
    await askRunsAgain(listScreeningRules({ projectPath }), showRuns);
  }

  const selected = runs.find((run) => run.ruleId === selectedId) ?? null;

  return (
    <section className="card quality-panel">
      <div className="quality-panel-head">
        <h3>Journal quality filter</h3>
        <p>Included if the journal meets any checked threshold. Every run is saved for reporting.</p>
      </div>
      <RuleForm projectPath={projectPath} onApplied={applied} />
      <RunHistory
        runs={runs}
        selectedId={selectedId}
        onSelect={setSelectedId}
        shown={shown}
        onToggle={() => setShown((s) => !s)}
      />
      <DecisionBrowser projectPath={projectPath} run={selected} shown={shown} />
    </section>
  );
}
