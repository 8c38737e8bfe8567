import { formatCount, recordsRead, saveProgressText } from '../format';
import type { DatasetSummary, ProjectInfo, SaveUnderWay } from '../types';
import { Icon } from './Icon';

// A failure the user must see and dismiss: why the project could not be
// opened or saved.
export function ErrorBanner({ title, text, onDismiss }: { title: string; text: string; onDismiss: () => void }) {
  return (
    <div className="banner banner-error" role="alert">
      <div className="banner-main">
        <strong>{title}</strong>
        <span className="banner-text">{text}</span>
      </div>
      <button type="button" className="banner-dismiss" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

export function ImportedBanner({ dataset, project }: { dataset: DatasetSummary; project: ProjectInfo | null }) {
  return (
    <div className="banner banner-imported">
      <div className="banner-main">
        <Icon name="check" size={16} />
        <strong>Imported data</strong>
        <span className="banner-text">
          {dataset.fileName} · {formatCount(dataset.totalRecords)} records inspected on this device
        </span>
      </div>
      <div className="banner-side">
        {project ? `Saved as ${project.projectName}.corvane` : 'Session preview — not saved yet'}
      </div>
    </div>
  );
}

export function NoDatasetBanner({ openImport }: { openImport: () => void }) {
  return (
    <div className="banner banner-empty">
      <div className="banner-main">
        <strong>No dataset loaded</strong>
        <span className="banner-text">
          Import Scopus, Web of Science or BibTeX exports to begin — everything stays on this device.
        </span>
      </div>
      <button type="button" className="btn secondary banner-action" onClick={openImport}>
        Import research data
        <Icon name="chevron" size={15} />
      </button>
    </div>
  );
}

// A save that goes on after its dialog was closed: said to be under way, how
// far it has come and what happens when it is done, never left to look
// cancelled.
export function SavingBanner({ save }: { save: SaveUnderWay }) {
  return (
    <div className="banner banner-work" data-work="saving">
      <div className="banner-main">
        <strong>{`Still saving “${save.projectName}”`}</strong>
        <span className="banner-text">It opens here as soon as it is saved.</span>
      </div>
      <div className="banner-side work-figures" aria-live="off">
        <span>{saveProgressText(save)}</span>
        <SaveProgressBar save={save} />
      </div>
    </div>
  );
}

export function OpeningBanner({ projectName }: { projectName: string }) {
  return (
    <div className="banner banner-work" data-work="opening">
      <div className="banner-main">
        <strong>{`Opening “${projectName}”…`}</strong>
        <span className="banner-text">Large projects take a few seconds to read.</span>
      </div>
      <progress className="work-progress" aria-label="Opening" />
    </div>
  );
}

// Without a reading yet the bar shows only that something is under way.
export function SaveProgressBar({ save }: { save: SaveUnderWay }) {
  const read = recordsRead(save);
  return read === null ? (
    <progress className="work-progress" aria-label="Records read" />
  ) : (
    <progress className="work-progress" max={Math.max(save.totalRecords, 1)} value={read} aria-label="Records read" />
  );
}
