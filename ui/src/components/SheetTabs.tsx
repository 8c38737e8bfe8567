import type { ViewId } from '../constants';
import { formatCount, papersCount } from '../format';
import type { DatasetSummary, ProjectInfo } from '../types';

interface Tab {
  view: ViewId;
  label: string;
  count?: (dataset: DatasetSummary, project: ProjectInfo | null) => number;
}

// The Export view has no tab: it is reached from the sidebar.
export const SHEET_TABS: Tab[] = [
  { view: 'overview', label: 'Overview' },
  { view: 'dataset', label: 'Papers', count: papersCount },
  { view: 'journals', label: 'Journals', count: (d) => d.uniqueJournals },
  { view: 'prisma', label: 'PRISMA' },
  { view: 'summary', label: 'Summary' },
];

export function SheetTabs({
  view,
  dataset,
  project,
  setView,
}: {
  view: ViewId;
  dataset: DatasetSummary | null;
  project: ProjectInfo | null;
  setView: (view: ViewId) => void;
}) {
  return (
    <div className="sheet-tabs" role="tablist" aria-label="Project sheets">
      {SHEET_TABS.map((tab) => {
        const selected = tab.view === view;
        return (
          <button
            key={tab.view}
            type="button"
            role="tab"
            aria-selected={selected}
            className={selected ? 'sheet-tab selected' : 'sheet-tab'}
            onClick={() => setView(tab.view)}
          >
            {tab.label}
            {dataset && tab.count && <span className="tab-badge">{formatCount(tab.count(dataset, project))}</span>}
          </button>
        );
      })}
    </div>
  );
}
