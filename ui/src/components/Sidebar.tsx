import { APP_VERSION, PRODUCT_NAME, type ViewId } from '../constants';
import { initials, switcherSubtitle, switcherTitle } from '../format';
import type { DatasetSummary, ProjectInfo } from '../types';
import { BrandMark } from './BrandMark';
import { Icon } from './Icon';

interface SidebarProps {
  view: ViewId;
  dataset: DatasetSummary | null;
  project: ProjectInfo | null;
  // A project being saved while none is open: named here rather than "No
  // project open", which would say the save was lost.
  savingName: string | null;
  setView: (view: ViewId) => void;
  openImport: () => void;
  openRecent: () => void;
  openSettings: () => void;
}

export function Sidebar({ view, dataset, project, savingName, setView, openImport, openRecent, openSettings }: SidebarProps) {
  const productInitial = initials(PRODUCT_NAME).slice(0, 1);
  const beingSaved = project === null && savingName !== null;
  return (
    <aside className="sidebar">
      <div className="brand">
        <div className="brand-tile">
          <BrandMark size={34} />
        </div>
        <div className="brand-words">
          <div className="brand-name">corvane</div>
          <div className="brand-sub">STUDIO · v{APP_VERSION}</div>
        </div>
      </div>

      <button type="button" className="switcher" onClick={openRecent}>
        <span className="switcher-symbol">{dataset ? `${productInitial}D` : '—'}</span>
        <span className="switcher-text">
          <span className="switcher-title">{beingSaved ? savingName : switcherTitle(project, dataset)}</span>
          <span className="switcher-sub">{beingSaved ? 'Being saved…' : switcherSubtitle(dataset, project)}</span>
        </span>
        <span className="switcher-caret" aria-hidden="true">
          ⌄
        </span>
      </button>

      <nav className="side-nav" aria-label="Project">
        <div className="side-label">PROJECT</div>
        <button type="button" className="side-item" onClick={openImport}>
          <Icon name="upload" />
          <span>Import data</span>
        </button>
        <button type="button" className="side-item" onClick={openRecent}>
          <Icon name="dataset" />
          <span>Open project</span>
        </button>
        <button
          type="button"
          className={view === 'export' ? 'side-item active' : 'side-item'}
          aria-current={view === 'export' ? 'page' : undefined}
          onClick={() => setView('export')}
        >
          <Icon name="export" />
          <span>Export</span>
        </button>
      </nav>

      <div className="side-foot">
        <div className="local-note">
          <span className="local-badge">
            <Icon name="check" size={13} />
          </span>
          <span>
            <span className="local-title">Local processing</span>
            <span className="local-sub">Research data stays on device</span>
          </span>
        </div>
        <button type="button" className="side-item" onClick={openSettings}>
          <Icon name="settings" />
          <span>Settings</span>
        </button>
        <div className="profile">
          <span className="avatar">{initials(PRODUCT_NAME)}</span>
          <span className="profile-text">
            <span className="profile-name">{PRODUCT_NAME}</span>
            <span className="profile-sub">Prototype workspace</span>
          </span>
          <button type="button" className="profile-more" aria-label="Open settings" onClick={openSettings}>
            •••
          </button>
        </div>
      </div>
    </aside>
  );
}
