import { useCallback, useEffect, useRef, useState } from 'react';
import {
  commitImportMany,
  forgetRecentProject,
  listRecentProjects,
  openProject as openProjectCommand,
  registerRecentProject,
} from './api/commands';
import { openDialog } from './api/fileDialogs';
import { watchWorkProgress } from './api/progress';
import { useNewestAnswer } from './api/useNewestAnswer';
import { OPEN_FAILED_FALLBACK, OPEN_PROJECT_DIALOG_TITLE, type ViewId } from './constants';
import { projectNameOf, rejectionText } from './format';
import type { DatasetSummary, ProjectInfo, ProjectOverview, RecentProject, SaveUnderWay } from './types';
import { attachColumnResizers } from './charts/columnResizers';
import { ErrorBanner, ImportedBanner, NoDatasetBanner, OpeningBanner, SavingBanner } from './components/Banners';
import { LiveStatus } from './components/LiveStatus';
import { SettingsDialog } from './components/SettingsDialog';
import { ImportStudio, type CommitRequest } from './dialogs/ImportStudio';
import { SAVE_FAILED } from './dialogs/importStudio';
import { RecentProjectsDialog } from './dialogs/RecentProjectsDialog';
import { SheetTabs, sheetPanelProps } from './components/SheetTabs';
import { Sidebar } from './components/Sidebar';
import { TopBar } from './components/TopBar';
import { ExportSheet } from './sheets/ExportSheet';
import { JournalsSheet } from './sheets/JournalsSheet';
import { OverviewSheet } from './sheets/OverviewSheet';
import { PapersSheet } from './sheets/PapersSheet';
import { PrismaSheet } from './sheets/PrismaSheet';
import { SummarySheet } from './sheets/SummarySheet';

const REMOVE_RECENT_FAILED = 'The recent-project entry could not be removed.';

// The one holder of view state. Nothing here is persisted: every start begins
// from these initial values.
export function AppRoot() {
  const [view, setView] = useState<ViewId>('overview');
  const [dataset, setDataset] = useState<DatasetSummary | null>(null);
  const [project, setProject] = useState<ProjectInfo | null>(null);
  const [errorText, setErrorText] = useState('');
  const [recentProjects, setRecentProjects] = useState<RecentProject[]>([]);
  const [importOpen, setImportOpen] = useState(false);
  const [recentOpen, setRecentOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  // Long work under way: the import being saved, the project being opened.
  const [saving, setSaving] = useState<SaveUnderWay | null>(null);
  const [saveFailure, setSaveFailure] = useState('');
  const [opening, setOpening] = useState<string | null>(null);
  const openingRef = useRef<string | null>(null);
  // A reopen asked for while an open runs (the title-matching level changed
  // meanwhile): the project being opened is read again once that open has
  // ended, so that the last level chosen is the one shown.
  const reopenAfter = useRef<{ projectPath: string; notice: string } | null>(null);
  const importOpenRef = useRef(importOpen);
  importOpenRef.current = importOpen;
  // Said aloud after a reopen that the user asked for elsewhere (the
  // title-matching level), whose sheet the reopen has taken away.
  const [notice, setNotice] = useState('');

  useNewestAnswer((keep) => {
    keep(
      listRecentProjects(),
      setRecentProjects,
      () => setRecentProjects([]),
    );
  }, []);

  // One open at a time: a second press while one is under way would only
  // queue the same work behind it, and is shown the first one instead.
  const openProject = useCallback(async function open(projectPath: string, reopenedNotice = ''): Promise<void> {
    if (openingRef.current !== null) return;
    openingRef.current = projectPath;
    setOpening(projectPath);
    setErrorText('');
    setNotice('');
    let overview: ProjectOverview | null = null;
    try {
      overview = await openProjectCommand({ projectPath });
    } catch (reason) {
      setErrorText(rejectionText(reason, OPEN_FAILED_FALLBACK));
    } finally {
      openingRef.current = null;
      setOpening(null);
    }
    const again = reopenAfter.current;
    reopenAfter.current = null;
    if (overview) {
      setDataset(overview.dataset);
      setProject(overview.project);
      setView('overview');
      setRecentOpen(false);
    }
    if (again !== null) {
      await open(again.projectPath, again.notice);
      return;
    }
    if (!overview) return;
    setNotice(reopenedNotice);
    try {
      setRecentProjects(await registerRecentProject({ projectPath: overview.project.projectPath }));
    } catch (reason) {
      setErrorText(rejectionText(reason, OPEN_FAILED_FALLBACK));
    }
  }, []);

  const browseForProject = useCallback(async () => {
    let chosen: string | string[] | null;
    try {
      chosen = await openDialog({ multiple: false, directory: true, title: OPEN_PROJECT_DIALOG_TITLE });
    } catch {
      return;
    }
    if (typeof chosen === 'string') await openProject(chosen);
  }, [openProject]);

  // The new project opens at once; its place in the recent list follows when
  // the back-end answers, and a failure there is not worth a message.
  const completeImport = useCallback((imported: DatasetSummary, importedProject: ProjectInfo) => {
    setDataset(imported);
    setProject(importedProject);
    registerRecentProject({ projectPath: importedProject.projectPath })
      .then((list) => setRecentProjects(list))
      .catch(() => {});
    setImportOpen(false);
    setView('overview');
  }, []);

  // The save belongs to the page, not to the dialog that started it: closed
  // meanwhile, the dialog leaves it running and shown here, and its project
  // opens when it is done. Its progress is asked of the shell while it runs.
  const saveImport = useCallback(
    async (inspection: DatasetSummary, request: CommitRequest) => {
      setSaveFailure('');
      setSaving({ projectName: projectNameOf(request.projectPath), totalRecords: inspection.totalRecords, progress: null });
      const stopWatching = watchWorkProgress((progress) => setSaving((now) => (now ? { ...now, progress } : now)));
      let imported: ProjectInfo;
      try {
        imported = await commitImportMany(request);
      } catch (reason) {
        // The dialog, while open, says why in its own error box.
        if (!importOpenRef.current) setSaveFailure(rejectionText(reason, SAVE_FAILED));
        throw reason;
      } finally {
        stopWatching();
        setSaving(null);
      }
      completeImport(inspection, imported);
    },
    [completeImport],
  );

  const removeRecent = useCallback(async (projectPath: string) => {
    try {
      setRecentProjects(await forgetRecentProject({ projectPath }));
    } catch {
      setErrorText(REMOVE_RECENT_FAILED);
    }
  }, []);

  const reload = useCallback(
    async (reopenedNotice: string) => {
      if (!project) return;
      if (openingRef.current !== null) {
        reopenAfter.current = { projectPath: openingRef.current, notice: reopenedNotice };
        return;
      }
      await openProject(project.projectPath, reopenedNotice);
    },
    [project, openProject],
  );

  // A restored record changes the project's counts and journals: the open
  // dataset and project are read again, so that every sheet shows the
  // project's figures, and the current sheet stays. Answers whether that
  // happened (a project opened meanwhile keeps its own figures).
  const openPath = useRef<string | null>(null);
  openPath.current = project?.projectPath ?? null;
  const refreshProject = useCallback(async (): Promise<boolean> => {
    const projectPath = openPath.current;
    if (projectPath === null) return false;
    try {
      const overview = await openProjectCommand({ projectPath });
      if (openPath.current !== projectPath) return false;
      setDataset(overview.dataset);
      setProject(overview.project);
      return true;
    } catch {
      return false;
    }
  }, []);

  // The handles are renewed after the first display and after every display
  // that changes the sheet; tables that appear between two such changes have
  // none until the next one.
  useEffect(() => attachColumnResizers(document), [view, dataset, project, importOpen]);

  // An open, a reopen or an import replaces the sheet, and with it the control
  // that may have held focus (the title-matching choice, the banner's import
  // button): the sheet takes focus then instead of the page body.
  const sheetArea = useRef<HTMLElement>(null);
  useEffect(() => {
    if (project && document.activeElement === document.body) sheetArea.current?.focus();
  }, [project]);

  const openImport = () => setImportOpen(true);
  const openRecent = () => setRecentOpen(true);
  const openSettings = () => setSettingsOpen(true);

  return (
    <div className="app" data-import-open={importOpen || undefined} data-recent-open={recentOpen || undefined}>
      <Sidebar
        view={view}
        dataset={dataset}
        project={project}
        savingName={saving ? saving.projectName : null}
        setView={setView}
        openImport={openImport}
        openRecent={openRecent}
        openSettings={openSettings}
      />
      <div className="workspace">
        <TopBar browseForProject={browseForProject} openImport={openImport} />
        {/* The banners speak of the open dataset and the tabs choose what shows
            of it: both belong to the main content, in the order they are read. */}
        <main className="sheet-area" data-view={view} data-recent-count={recentProjects.length} tabIndex={-1} ref={sheetArea}>
          {/* Said once when the work starts; its figures change quietly. */}
          <LiveStatus>
            {saving && !importOpen && <SavingBanner save={saving} />}
            {opening !== null && !recentOpen && <OpeningBanner projectName={projectNameOf(opening)} />}
          </LiveStatus>
          {saveFailure !== '' && <ErrorBanner title="Project could not be saved" text={saveFailure} onDismiss={() => setSaveFailure('')} />}
          <LiveStatus className="visually-hidden">{notice !== '' ? notice : null}</LiveStatus>
          {errorText !== '' && <ErrorBanner title="Project could not be opened" text={errorText} onDismiss={() => setErrorText('')} />}
          {dataset ? (
            <ImportedBanner dataset={dataset} project={project} />
          ) : (
            !saving && <NoDatasetBanner openImport={openImport} />
          )}
          <div {...sheetPanelProps(view)}>
            {view === 'overview' && <OverviewSheet setView={setView} dataset={dataset} project={project} openImport={openImport} />}
            {view === 'dataset' && <PapersSheet dataset={dataset} project={project} refreshProject={refreshProject} />}
            {view === 'journals' && <JournalsSheet dataset={dataset} project={project} reload={reload} />}
            {view === 'prisma' && <PrismaSheet project={project} dataset={dataset} setView={setView} />}
            {view === 'summary' && <SummarySheet project={project} />}
            {view === 'export' && <ExportSheet project={project} />}
          </div>
          <SheetTabs view={view} dataset={dataset} project={project} setView={setView} />
        </main>
      </div>
      {importOpen && <ImportStudio close={() => setImportOpen(false)} saveImport={saveImport} saving={saving} />}
      {recentOpen && (
        <RecentProjectsDialog
          recentProjects={recentProjects}
          errorText={errorText}
          saving={saving}
          opening={opening}
          close={() => setRecentOpen(false)}
          openProject={openProject}
          browseForProject={browseForProject}
          removeRecent={removeRecent}
        />
      )}
      {settingsOpen && <SettingsDialog close={() => setSettingsOpen(false)} />}
    </div>
  );
}
