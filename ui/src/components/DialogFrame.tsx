import { useId, type MouseEvent, type ReactNode } from 'react';
import { Icon } from './Icon';

interface DialogFrameProps {
  eyebrow: string;
  title: string;
  onClose: () => void;
  foot?: ReactNode;
  children?: ReactNode;
}

// The frame shared by every dialog. Only a press that starts on the backdrop
// itself closes it: a drag that begins inside the box and ends outside must not.
export function DialogFrame({ eyebrow, title, onClose, foot, children }: DialogFrameProps) {
  const titleId = useId();
  const onBackdropDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };
  return (
    <div className="overlay" onMouseDown={onBackdropDown}>
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="modal-head">
          <div>
            <div className="dialog-eyebrow">{eyebrow}</div>
            <h2 className="dialog-title" id={titleId}>
              {title}
            </h2>
          </div>
          <button type="button" className="dialog-close" aria-label="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </div>
        <div className="dialog-body">{children}</div>
        {foot !== undefined && <div className="modal-foot">{foot}</div>}
      </div>
    </div>
  );
}
