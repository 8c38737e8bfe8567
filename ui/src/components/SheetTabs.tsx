import { useRef, type KeyboardEvent } from 'react';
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

const tabId = (view: ViewId) => `sheet-tab-${view}`;
const panelId = (view: ViewId) => `sheet-panel-${view}`;

// What the element holding the current sheet says about itself: the panel of
// its tab, or nothing for a view that has no tab.
export function sheetPanelProps(view: ViewId) {
  if (!SHEET_TABS.some((tab) => tab.view === view)) return {};
  return { role: 'tabpanel', id: panelId(view), 'aria-labelledby': tabId(view) };
}

// Where an arrow, Home or End key moves from tab `from`; null for other keys.
export function tabAfterKey(key: string, from: number, count: number): number | null {
  switch (key) {
    case 'ArrowRight':
      return (from + 1) % count;
    case 'ArrowLeft':
      return (from - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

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
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const selectedIndex = SHEET_TABS.findIndex((tab) => tab.view === view);
  // One stop in the Tab order: the chosen sheet's tab, or the first one while
  // a view without a tab shows.
  const tabStop = Math.max(0, selectedIndex);

  // Moving along the strip opens each sheet at once, as sheets show without delay.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const from = buttons.current.findIndex((button) => button === document.activeElement);
    const to = tabAfterKey(event.key, from < 0 ? tabStop : from, SHEET_TABS.length);
    if (to === null) return;
    event.preventDefault();
    setView(SHEET_TABS[to].view);
    buttons.current[to]?.focus();
  };

  return (
    <div className="sheet-tabs" role="tablist" aria-label="Project sheets" onKeyDown={onKeyDown}>
      {SHEET_TABS.map((tab, i) => {
        const selected = tab.view === view;
        return (
          <button
            key={tab.view}
            ref={(button) => {
              buttons.current[i] = button;
            }}
            type="button"
            role="tab"
            id={tabId(tab.view)}
            aria-selected={selected}
            // Only the chosen sheet's panel is in the page.
            aria-controls={selected ? panelId(tab.view) : undefined}
            tabIndex={i === tabStop ? 0 : -1}
            className={selected ? 'sheet-tab selected' : 'sheet-tab'}
            // Focus alone does not scroll a strip that stays fixed to the window.
            onFocus={(event) => event.currentTarget.scrollIntoView({ block: 'nearest', inline: 'nearest' })}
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
