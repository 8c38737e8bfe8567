// The rule rows of the screening card, the button that runs them and what the
// run found. The rows start from the defaults each time the card is mounted.
import { useEffect, useState, type ReactNode } from 'react';
import { useAbdcEditions } from '../api/abdcEditions';
import { applyQualityScreening } from '../api/commands';
import { FocusableButton } from '../components/FocusableButton';
import { LiveStatus } from '../components/LiveStatus';
import { formatCount, reasonAsText } from '../format';
import type { ScreeningRunResult } from '../types';
import {
  ABDC_GRADES,
  ABS_GRADES,
  SCOPUS_QUARTILES,
  anyRowOn,
  buildLabel,
  buildRule,
  defaultRuleSettings,
  type RuleSettings,
} from './qualityRule';

export interface RuleFormProps {
  projectPath: string;
  // Called once a run is saved; the button stays busy until it settles.
  onApplied: () => Promise<void>;
}

function QualityRow({
  name,
  on,
  onToggle,
  children,
}: {
  name: string;
  on: boolean;
  onToggle: (on: boolean) => void;
  children: ReactNode;
}) {
  return (
    <label className="quality-row">
      {/* Named by the criterion alone: the label also holds the row's own
          fields, whose values would otherwise be read as part of its name. */}
      <input type="checkbox" aria-label={name} checked={on} onChange={(e) => onToggle(e.target.checked)} />
      <span className="quality-name">{name}</span>
      {children}
    </label>
  );
}

export function RuleForm({ projectPath, onApplied }: RuleFormProps) {
  const editions = useAbdcEditions();
  const [settings, setSettings] = useState<RuleSettings>(() => defaultRuleSettings(editions?.[0]));
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const [result, setResult] = useState<ScreeningRunResult | null>(null);

  // Only the editions the build holds are offered; until it has answered, the
  // edition chosen so far is the one choice. An edition it does not hold
  // gives way to the newest it does.
  const offered = editions ?? [settings.abdc.edition];
  useEffect(() => {
    if (editions && editions.length > 0 && !editions.includes(settings.abdc.edition)) {
      setSettings((current) => ({ ...current, abdc: { ...current.abdc, edition: editions[0] } }));
    }
  }, [editions, settings.abdc.edition]);

  function update<K extends keyof RuleSettings>(key: K, patch: Partial<RuleSettings[K]>) {
    setSettings((current) => ({ ...current, [key]: { ...current[key], ...patch } }));
  }

  async function apply() {
    setRunning(true);
    setError('');
    try {
      const answer = await applyQualityScreening({
        projectPath,
        label: buildLabel(settings),
        rule: buildRule(settings),
      });
      setResult(answer);
      await onApplied();
    } catch (reason) {
      setError(reasonAsText(reason));
    } finally {
      setRunning(false);
    }
  }

  const canApply = anyRowOn(settings);

  return (
    <>
      <div className="quality-group">
        <div className="criteria-label">Eligibility criteria</div>
        <QualityRow name="Publication years" on={settings.years.on} onToggle={(on) => update('years', { on })}>
          <input
            className="mini"
            type="text"
            inputMode="numeric"
            placeholder="from"
            aria-label="Publication years from"
            value={settings.years.from}
            disabled={!settings.years.on}
            onChange={(e) => update('years', { from: e.target.value })}
          />
          <input
            className="mini"
            type="text"
            inputMode="numeric"
            placeholder="to"
            aria-label="Publication years to"
            value={settings.years.to}
            disabled={!settings.years.on}
            onChange={(e) => update('years', { to: e.target.value })}
          />
        </QualityRow>
        <QualityRow
          name="Document types"
          on={settings.documentTypes.on}
          onToggle={(on) => update('documentTypes', { on })}
        >
          <input
            className="wide"
            type="text"
            placeholder="Article, Review"
            aria-label="Document types"
            value={settings.documentTypes.text}
            disabled={!settings.documentTypes.on}
            onChange={(e) => update('documentTypes', { text: e.target.value })}
          />
        </QualityRow>
        <QualityRow name="Languages" on={settings.languages.on} onToggle={(on) => update('languages', { on })}>
          <input
            className="wide"
            type="text"
            placeholder="English"
            aria-label="Languages"
            value={settings.languages.text}
            disabled={!settings.languages.on}
            onChange={(e) => update('languages', { text: e.target.value })}
          />
        </QualityRow>
      </div>

      <div className="quality-group">
        <div className="criteria-label">Journal quality (any one qualifies)</div>
        <QualityRow name="ABDC" on={settings.abdc.on} onToggle={(on) => update('abdc', { on })}>
          <select
            aria-label="ABDC edition"
            value={settings.abdc.edition}
            disabled={!settings.abdc.on}
            onChange={(e) => update('abdc', { edition: e.target.value })}
          >
            {offered.map((edition) => (
              <option key={edition} value={edition}>
                {edition} edition
              </option>
            ))}
          </select>
          <select
            aria-label="ABDC minimum grade"
            value={settings.abdc.grade}
            disabled={!settings.abdc.on}
            onChange={(e) => update('abdc', { grade: e.target.value })}
          >
            {ABDC_GRADES.map((grade) => (
              <option key={grade} value={grade}>
                {grade} and above
              </option>
            ))}
          </select>
        </QualityRow>
        <QualityRow name="ABS / AJG 2024" on={settings.abs.on} onToggle={(on) => update('abs', { on })}>
          <span />
          <select
            aria-label="ABS / AJG minimum grade"
            value={settings.abs.grade}
            disabled={!settings.abs.on}
            onChange={(e) => update('abs', { grade: e.target.value })}
          >
            {ABS_GRADES.map((grade) => (
              <option key={grade} value={grade}>
                {grade} and above
              </option>
            ))}
          </select>
        </QualityRow>
        <QualityRow name="Scopus CiteScore" on={settings.scopus.on} onToggle={(on) => update('scopus', { on })}>
          <span />
          <select
            aria-label="Scopus minimum quartile"
            value={settings.scopus.quartile}
            disabled={!settings.scopus.on}
            onChange={(e) => update('scopus', { quartile: e.target.value })}
          >
            {SCOPUS_QUARTILES.map((quartile) => (
              <option key={quartile} value={quartile}>
                {quartile} or better
              </option>
            ))}
          </select>
        </QualityRow>
        <QualityRow name="FT50" on={settings.ft50.on} onToggle={(on) => update('ft50', { on })}>
          <span className="quality-hint">membership</span>
          <span />
        </QualityRow>
      </div>

      <div className="quality-actions">
        <FocusableButton
          className="btn primary"
          inactive={running}
          disabled={!canApply}
          title={canApply ? undefined : 'Enable at least one ranking list.'}
          onClick={apply}
        >
          {running ? 'Screening…' : 'Apply filter to this project'}
        </FocusableButton>
        <LiveStatus>{error !== '' && <span className="quality-error">{error}</span>}</LiveStatus>
      </div>

      <LiveStatus>
        {result && (
          <div className="quality-result">
            <p className="quality-counts">
              <strong className="included-count">{formatCount(result.included)}</strong> papers included ·{' '}
              <strong>{formatCount(result.excluded)}</strong> excluded
              {result.excludedMissingJournal > 0 &&
                ` (${formatCount(result.excludedMissingJournal)} of them have no journal title and could not be assessed)`}
            </p>
            <p className="quality-note">
              Rule saved as “{result.label}”. Excluded papers remain in the project with their decision recorded.
            </p>
            {result.exclusionReasons.length > 0 && (
              <div className="reason-breakdown">
                <div className="criteria-label">Why records were excluded</div>
                {result.exclusionReasons.map(([reason, count], i) => (
                  <div className="reason-line" key={i}>
                    <span>{reason}</span>
                    <span>{formatCount(count)}</span>
                  </div>
                ))}
              </div>
            )}
          </div>
        )}
      </LiveStatus>
    </>
  );
}
