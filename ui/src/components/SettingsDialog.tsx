import { PRODUCT_NAME } from '../constants';
import { DialogFrame } from './DialogFrame';
import { Icon } from './Icon';

export function SettingsDialog({ close }: { close: () => void }) {
  return (
    <DialogFrame
      eyebrow={PRODUCT_NAME.toUpperCase()}
      title="Settings"
      onClose={close}
      foot={
        <button type="button" className="btn primary" onClick={close}>
          Done
        </button>
      }
    >
      <section className="settings-section">
        <h3>Research data</h3>
        <div className="settings-row">
          <Icon name="check" size={16} />
          <span>Local processing enabled</span>
        </div>
      </section>
    </DialogFrame>
  );
}
