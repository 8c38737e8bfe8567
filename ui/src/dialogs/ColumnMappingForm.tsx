import { FocusableButton } from '../components/FocusableButton';
import type { ColumnMapping, HeaderInspection } from '../types';
import { ErrorBox } from './ErrorBox';
import { MAPPING_FIELDS, headerOptionLabel } from './importStudio';

interface ColumnMappingFormProps {
  headerInspection: HeaderInspection;
  mapping: ColumnMapping;
  setMapping: (mapping: ColumnMapping) => void;
  busy: boolean;
  errorText: string;
  onRead: () => void;
}

// One selection list per core field, offering the header cells of the file
// the form was built from; the same choice then reads every chosen file.
export function ColumnMappingForm({ headerInspection, mapping, setMapping, busy, errorText, onRead }: ColumnMappingFormProps) {
  const { headers, sample } = headerInspection;
  const noTitle = mapping.title === '';
  return (
    <div className="mapping-step">
      <p>
        Corvane could not tell which columns hold what in <strong>{headerInspection.fileName}</strong>. Point them out
        once and the file imports like any other — an edited spreadsheet works just as well as a database export.
      </p>
      <div className="mapping-grid">
        {MAPPING_FIELDS.map((field) => (
          <label className="mapping-row" key={field.key}>
            <span className="mapping-label">
              {field.label}
              {field.required && <small> required</small>}
            </span>
            <select
              value={mapping[field.key]}
              onChange={(event) => setMapping({ ...mapping, [field.key]: event.target.value })}
            >
              <option value="">— not in this file —</option>
              {headers.map((header, index) => (
                <option key={index} value={header}>
                  {headerOptionLabel(header, sample[index])}
                </option>
              ))}
            </select>
          </label>
        ))}
      </div>
      <ErrorBox text={errorText} />
      <FocusableButton
        className="btn primary"
        inactive={busy}
        disabled={noTitle}
        title={noTitle ? 'Choose the column holding titles.' : undefined}
        onClick={onRead}
      >
        {busy ? 'Reading…' : 'Read the file with these columns'}
      </FocusableButton>
    </div>
  );
}
