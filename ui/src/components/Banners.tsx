import { formatCount } from '../format';
import type { DatasetSummary, ProjectInfo } from '../types';
import { Icon } from './Icon';

export function ProjectErrorBanner({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <div className="banner banner-error" role="alert">
      <div className="banner-main">
        <strong>Project could not be opened</strong>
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
