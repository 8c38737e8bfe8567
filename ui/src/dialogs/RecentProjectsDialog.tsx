import { BrandMark } from '../components/BrandMark';
import { DialogFrame } from '../components/DialogFrame';
import { FocusableButton } from '../components/FocusableButton';
import { Icon } from '../components/Icon';
import { LiveStatus } from '../components/LiveStatus';
import { projectNameOf, saveProgressText } from '../format';
import type { RecentProject, SaveUnderWay } from '../types';
import { openedLine, projectSymbol } from './recentProjects';

export interface RecentProjectsDialogProps {
  recentProjects: RecentProject[];
  // The sentence of the project error banner, which shows behind the dialog.
  errorText: string;
  // An import being saved: it joins the list when it is done.
  saving: SaveUnderWay | null;
  // The project being opened, while its open is under way.
  opening: string | null;
  close: () => void;
  openProject: (projectPath: string) => void;
  browseForProject: () => void;
  removeRecent: (projectPath: string) => void;
}

export function RecentProjectsDialog({
  recentProjects,
  errorText,
  saving,
  opening,
  close,
  openProject,
  browseForProject,
  removeRecent,
}: RecentProjectsDialogProps) {
  return (
    <DialogFrame
      eyebrow="PROJECTS"
      title="Recent projects"
      onClose={close}
      foot={
        <>
          <button type="button" className="btn ghost" onClick={close}>
            Close
          </button>
          <button type="button" className="btn primary" onClick={browseForProject} data-initial-focus>
            Browse for project
          </button>
        </>
      }
    >
      {/* The banner behind the dialog is out of a screen reader's reach while
          the dialog is open; a failed open or removal is said from here. */}
      <LiveStatus className="visually-hidden">
        {errorText !== '' ? errorText : opening !== null ? `Opening “${projectNameOf(opening)}”…` : null}
      </LiveStatus>
      <LiveStatus>
        {saving && (
          <p className="recent-saving">
            <strong>{`“${saving.projectName}” is still being saved`}</strong>
            <span aria-live="off">{saveProgressText(saving)}</span>
            <span>It joins this list and opens when it is saved.</span>
          </p>
        )}
      </LiveStatus>
      <div className="recent-list" aria-busy={opening !== null || undefined}>
        {recentProjects.length === 0 && saving ? null : recentProjects.length === 0 ? (
          <div className="recent-empty">
            <BrandMark size={38} />
            <strong>No recent projects yet</strong>
            <span>Projects you create or open will appear here for quick access.</span>
          </div>
        ) : (
          recentProjects.map((entry, index) => (
            <div className={entry.available ? 'recent-row' : 'recent-row unavailable'} key={`${index}:${entry.projectPath}`}>
              <FocusableButton
                className="recent-main"
                disabled={!entry.available}
                inactive={opening !== null}
                data-initial-focus
                onClick={() => openProject(entry.projectPath)}
              >
                <span className="recent-symbol">{projectSymbol(entry.projectName)}</span>
                <span className="recent-text">
                  <strong className="recent-name">{entry.projectName}</strong>
                  <span className="recent-when">
                    {opening === entry.projectPath
                      ? 'Opening…'
                      : entry.available
                        ? openedLine(entry.lastOpenedAt)
                        : 'Project was moved or is unavailable'}
                  </span>
                  <span className="recent-path">{entry.projectPath}</span>
                </span>
                {entry.available && <Icon name="chevron" size={16} />}
              </FocusableButton>
              <button type="button" className="recent-remove" onClick={() => removeRecent(entry.projectPath)}>
                Remove
              </button>
            </div>
          ))
        )}
      </div>
    </DialogFrame>
  );
}
