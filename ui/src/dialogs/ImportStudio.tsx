import { useState } from 'react';
import { inspectHeaders, inspectImportMany } from '../api/commands';
import { openDialog, saveDialog } from '../api/fileDialogs';
import { SaveProgressBar } from '../components/Banners';
import { FocusableButton } from '../components/FocusableButton';
import { DialogFrame } from '../components/DialogFrame';
import { Icon } from '../components/Icon';
import { LiveStatus } from '../components/LiveStatus';
import { formatCount, rejectionText, saveProgressText } from '../format';
import type {
  ColumnMapping,
  DatasetSummary,
  DuplicateSample,
  HeaderInspection,
  ImportInspection,
  SaveUnderWay,
  SourceFileSummary,
} from '../types';
import { ColumnMappingForm } from './ColumnMappingForm';
import { ErrorBox } from './ErrorBox';
import {
  INSPECT_FAILED,
  OPEN_FILTERS,
  PROJECT_FILTERS,
  SAVE_FAILED,
  STEP_HEADINGS,
  duplicateSampleLine,
  duplicatesCaption,
  fileCardLine,
  firstNeedingColumns,
  firstWithHeaders,
  issueTotal,
  mappingOf,
  offersColumnMatching,
  pathList,
  proposedProjectName,
  recognitionLine,
  type ImportStep,
} from './importStudio';

export interface CommitRequest {
  sourcePaths: string[];
  projectPath: string;
  mapping: ColumnMapping | null;
}

export interface ImportStudioProps {
  close: () => void;
  // Saves the inspection as a project and opens it, even when the dialog was
  // closed meanwhile; rejects with the reason it could not.
  saveImport: (inspection: DatasetSummary, request: CommitRequest) => Promise<void>;
  // The save under way, as the shell reports it.
  saving: SaveUnderWay | null;
}

function StepIndicator({ step }: { step: ImportStep }) {
  const done = [true, step !== 'choose', step === 'save' || step === 'mapping'];
  const captions = ['Choose file', 'Inspect', 'Save project'];
  return (
    <ol className="steps">
      {captions.map((caption, index) => (
        <li key={caption} className={done[index] ? 'step done' : 'step'}>
          <span className="step-marker">{index + 1}</span>
          <span className="step-caption">{caption}</span>
        </li>
      ))}
    </ol>
  );
}

// The dialog through which every new project comes into being. All of its
// state starts afresh each time it opens: AppRoot mounts it only while open.
export function ImportStudio({ close, saveImport, saving }: ImportStudioProps) {
  const [step, setStep] = useState<ImportStep>('choose');
  const [inspection, setInspection] = useState<DatasetSummary | null>(null);
  const [paths, setPaths] = useState<string[]>([]);
  const [files, setFiles] = useState<SourceFileSummary[]>([]);
  const [duplicateCount, setDuplicateCount] = useState(0);
  const [duplicateSamples, setDuplicateSamples] = useState<DuplicateSample[]>([]);
  const [breakdownShown, setBreakdownShown] = useState(false);
  const [mapping, setMapping] = useState<ColumnMapping | null>(null);
  const [headerInspection, setHeaderInspection] = useState<HeaderInspection | null>(null);
  // Where the mapping form's Back leads: the Choose step after a failed
  // inspection, the Recognised step when the user asked to match columns.
  const [mappingFrom, setMappingFrom] = useState<ImportStep>('choose');
  const [errorText, setErrorText] = useState('');
  const [matchError, setMatchError] = useState('');
  const [busy, setBusy] = useState(false);

  function keepInspection(result: ImportInspection) {
    setInspection(result.combined);
    setFiles(Array.isArray(result.files) ? result.files : []);
    setDuplicateCount(typeof result.duplicateRecords === 'number' ? result.duplicateRecords : 0);
    setDuplicateSamples(Array.isArray(result.duplicateSamples) ? result.duplicateSamples : []);
  }

  // Offers the column-matching form for the first chosen file that has a
  // header row; answers whether it did.
  async function headerFallback(chosen: string[]): Promise<boolean> {
    let found: HeaderInspection | null;
    try {
      found = firstWithHeaders(await inspectHeaders({ paths: chosen }));
    } catch {
      return false;
    }
    if (!found) return false;
    setHeaderInspection(found);
    setMapping(mappingOf(found.detected));
    setMappingFrom('choose');
    setStep('mapping');
    return true;
  }

  // From a successful inspection whose files lack a year or an authors
  // column: the form, pre-filled with what the headers gave.
  async function matchColumns() {
    if (paths.length === 0) return;
    setBusy(true);
    setMatchError('');
    try {
      const found = firstNeedingColumns(await inspectHeaders({ paths }));
      if (!found) return;
      setHeaderInspection(found);
      setMapping(mappingOf(found.detected));
      setErrorText('');
      setMappingFrom('recognised');
      setStep('mapping');
    } catch (reason) {
      setMatchError(rejectionText(reason, INSPECT_FAILED));
    } finally {
      setBusy(false);
    }
  }

  // The shown inspection was made without the form's mapping, which is
  // dropped so that the project is saved as it was inspected.
  function leaveMapping() {
    if (mappingFrom === 'recognised') setMapping(null);
    setStep(mappingFrom);
  }

  async function chooseFiles() {
    setErrorText('');
    let chosen: string[];
    try {
      chosen = pathList(await openDialog({ multiple: true, directory: false, filters: OPEN_FILTERS }));
    } catch (reason) {
      setPaths([]);
      setErrorText(rejectionText(reason, INSPECT_FAILED));
      return;
    }
    if (chosen.length === 0) return;
    setBusy(true);
    try {
      const result = await inspectImportMany({ paths: chosen });
      keepInspection(result);
      setPaths(chosen);
      setMapping(null);
      setMatchError('');
      setStep('recognised');
    } catch (reason) {
      setPaths(chosen);
      const offered = await headerFallback(chosen);
      if (!offered) setErrorText(rejectionText(reason, INSPECT_FAILED));
    } finally {
      setBusy(false);
    }
  }

  async function readWithMapping() {
    if (!mapping || paths.length === 0) return;
    setBusy(true);
    setErrorText('');
    try {
      const result = await inspectImportMany({ paths, mapping: mappingOf(mapping) });
      keepInspection(result);
      setMatchError('');
      setStep('recognised');
    } catch (reason) {
      setErrorText(rejectionText(reason, INSPECT_FAILED));
    } finally {
      setBusy(false);
    }
  }

  async function saveProject() {
    if (!inspection || paths.length === 0) return;
    setErrorText('');
    let projectPath: string | null;
    try {
      projectPath = await saveDialog({ defaultPath: proposedProjectName(inspection.fileName), filters: PROJECT_FILTERS });
    } catch (reason) {
      setErrorText(rejectionText(reason, SAVE_FAILED));
      return;
    }
    if (typeof projectPath !== 'string' || projectPath === '') return;
    setBusy(true);
    try {
      await saveImport(inspection, { sourcePaths: paths, projectPath, mapping: mapping ? mappingOf(mapping) : null });
    } catch (reason) {
      setErrorText(rejectionText(reason, SAVE_FAILED));
    } finally {
      setBusy(false);
    }
  }

  const foot = (() => {
    switch (step) {
      case 'choose':
        return (
          <button type="button" className="btn ghost" onClick={close}>
            Cancel
          </button>
        );
      case 'mapping':
        return (
          <button type="button" className="btn ghost" onClick={leaveMapping}>
            Back
          </button>
        );
      case 'recognised':
        return (
          <>
            <button type="button" className="btn ghost" onClick={() => setStep('choose')}>
              Back
            </button>
            <FocusableButton className="btn primary" inactive={busy} onClick={() => setStep('save')}>
              Continue
              <Icon name="chevron" size={15} />
            </FocusableButton>
          </>
        );
      case 'save':
        return (
          <>
            <button type="button" className="btn ghost" onClick={() => setStep('recognised')}>
              Back
            </button>
            <FocusableButton className="btn primary" inactive={busy} onClick={saveProject}>
              {busy ? 'Saving project…' : 'Save .corvane project'}
              <Icon name="chevron" size={15} />
            </FocusableButton>
          </>
        );
    }
  })();

  return (
    <DialogFrame eyebrow="IMPORT STUDIO" title={STEP_HEADINGS[step]} onClose={close} foot={foot}>
      <div className="import-studio" data-step={step}>
        <StepIndicator step={step} />

        {step === 'choose' && (
          <div className="dropzone">
            <span className="dropzone-icon">
              <Icon name="upload" size={22} />
            </span>
            <h3>Choose your files</h3>
            <p>
              Scopus, Web of Science, BibTeX, Excel — or a spreadsheet you edited yourself. Duplicates are detected,
              listed, and skipped automatically.
            </p>
            <FocusableButton className="btn primary" inactive={busy} onClick={chooseFiles}>
              {busy ? 'Inspecting files…' : 'Choose files'}
            </FocusableButton>
            <ErrorBox text={errorText} />
            <p className="dropzone-privacy">Your research data never leaves this device.</p>
          </div>
        )}

        {step === 'mapping' && mapping && headerInspection && (
          <ColumnMappingForm
            headerInspection={headerInspection}
            mapping={mapping}
            setMapping={setMapping}
            busy={busy}
            errorText={errorText}
            onRead={readWithMapping}
          />
        )}

        {step === 'recognised' && inspection && (
          <Recognised
            inspection={inspection}
            files={files}
            duplicateCount={duplicateCount}
            duplicateSamples={duplicateSamples}
            breakdownShown={breakdownShown}
            toggleBreakdown={() => setBreakdownShown((shown) => !shown)}
            busy={busy}
            matchError={matchError}
            onMatchColumns={matchColumns}
          />
        )}

        {step === 'save' && inspection && (
          <div className="save-step">
            <span className="save-check">
              <Icon name="check" size={28} />
            </span>
            <h3>Save as a .corvane project</h3>
            <p>
              Corvane will create a private project containing your records, import history and preferences. Your
              original files remain unchanged.
            </p>
            <dl className="save-facts">
              <div>
                <dt>Source</dt>
                <dd>{inspection.sourceFormat}</dd>
              </div>
              <div>
                <dt>Records</dt>
                <dd>{formatCount(inspection.totalRecords)}</dd>
              </div>
              <div>
                <dt>Journal matching</dt>
                <dd>{`${inspection.matchedJournals} of ${inspection.uniqueJournals} matched`}</dd>
              </div>
            </dl>
            {/* Said once when the save starts; its figures change quietly. */}
            <LiveStatus>
              {busy && saving && (
                <div className="save-progress">
                  <span>You can close this dialog: the project opens when it is saved.</span>
                  <div className="work-figures" aria-live="off">
                    <span>{saveProgressText(saving)}</span>
                    <SaveProgressBar save={saving} />
                  </div>
                </div>
              )}
            </LiveStatus>
            <ErrorBox text={errorText} />
          </div>
        )}
      </div>
    </DialogFrame>
  );
}

function Recognised({
  inspection,
  files,
  duplicateCount,
  duplicateSamples,
  breakdownShown,
  toggleBreakdown,
  busy,
  matchError,
  onMatchColumns,
}: {
  inspection: DatasetSummary;
  files: SourceFileSummary[];
  duplicateCount: number;
  duplicateSamples: DuplicateSample[];
  breakdownShown: boolean;
  toggleBreakdown: () => void;
  busy: boolean;
  matchError: string;
  onMatchColumns: () => void;
}) {
  const issues = Array.isArray(inspection.issues) ? inspection.issues : [];
  const offerBreakdown = files.length > 1 || duplicateSamples.length > 0;
  return (
    <div className="recognition">
      <div className="recognized">
        <span className="recognized-check">
          <Icon name="check" size={18} />
        </span>
        <div className="recognized-text">
          <strong>{`${inspection.sourceFormat} recognized`}</strong>
          <span>{recognitionLine(inspection.fileName, inspection.totalRecords, duplicateCount)}</span>
        </div>
        <span className="ready-badge">Ready to review</span>
      </div>

      {offerBreakdown && (
        <button type="button" className="breakdown-toggle" onClick={toggleBreakdown}>
          {breakdownShown ? 'Hide file breakdown ▴' : 'Show file-by-file breakdown and skipped duplicates ▾'}
        </button>
      )}

      {breakdownShown && files.length > 1 && (
        <div className="merge-files">
          {files.map((file, index) => (
            <div className="merge-file" key={index}>
              <strong>{file.fileName}</strong>
              <span>{fileCardLine(file)}</span>
            </div>
          ))}
        </div>
      )}

      {breakdownShown && duplicateSamples.length > 0 && (
        <div className="duplicate-samples">
          <div className="duplicate-samples-title">{duplicatesCaption(duplicateCount)}</div>
          {duplicateSamples.slice(0, 5).map((sample, index) => (
            <div className="duplicate-sample" key={index}>
              <strong>{sample.title}</strong>
              <span>{duplicateSampleLine(sample)}</span>
            </div>
          ))}
        </div>
      )}

      <h3 className="found-heading">What Corvane found</h3>
      <div className="recognition-grid">
        <div className="recognition-tile">
          <strong>{String(inspection.mappedFields)}</strong>
          <span>core fields mapped</span>
        </div>
        <div className="recognition-tile">
          <strong>{formatCount(inspection.readyRecords)}</strong>
          <span>records ready</span>
        </div>
        <div className="recognition-tile">
          <strong>{String(issueTotal(issues))}</strong>
          <span>items need review</span>
        </div>
      </div>

      {issues.length > 0 ? (
        <div className="issue-preview">
          {issues.map((issue, index) => (
            <div className="issue-preview-row" key={index}>
              <span className="issue-preview-count">{String(issue.count)}</span>
              <span className="issue-preview-text">
                <strong>{issue.kind}</strong>
                <span>{issue.guidance}</span>
              </span>
            </div>
          ))}
        </div>
      ) : (
        <div className="import-ready">
          <Icon name="check" size={16} />
          <span>
            <strong>No structural issues detected</strong>
            <span>The file is ready for the current inspection session.</span>
          </span>
        </div>
      )}

      {offersColumnMatching(issues) && (
        <div className="match-columns">
          <FocusableButton className="btn secondary" inactive={busy} onClick={onMatchColumns}>
            Match columns
          </FocusableButton>
          <ErrorBox text={matchError} />
        </div>
      )}
    </div>
  );
}
