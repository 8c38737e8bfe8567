import { Icon } from './Icon';

export function TopBar({ browseForProject, openImport }: { browseForProject: () => void; openImport: () => void }) {
  return (
    <header className="topbar">
      <div className="save-state">
        <span className="save-badge">
          <Icon name="check" size={12} />
        </span>
        <span>Saved locally</span>
        <span className="save-when">• just now</span>
      </div>
      <div className="topbar-actions">
        <button type="button" className="btn secondary" onClick={browseForProject}>
          Open project
        </button>
        <button type="button" className="btn primary small" onClick={openImport}>
          <Icon name="plus" size={15} />
          Add data
        </button>
      </div>
    </header>
  );
}
