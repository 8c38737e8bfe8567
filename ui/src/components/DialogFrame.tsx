import { useEffect, useId, useLayoutEffect, useRef, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { Icon } from './Icon';

interface DialogFrameProps {
  eyebrow: string;
  title: string;
  onClose: () => void;
  foot?: ReactNode;
  children?: ReactNode;
}

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]';

// The controls Tab walks through, in order: enabled, shown and not taken out
// of the tab order.
function tabbables(root: Element | null): HTMLElement[] {
  if (!root) return [];
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) =>
      element.tabIndex >= 0 && !element.matches(':disabled') && element.getClientRects().length > 0,
  );
}

// Where the keyboard lands when the dialog opens, or when the control that
// held focus went away with a step of the dialog: a control the dialog marks
// as its first choice, else the first one of its content, else its main
// action in the foot, else the close button.
function focusFirstControl(dialog: HTMLDialogElement) {
  const marked = [...dialog.querySelectorAll<HTMLElement>('[data-initial-focus]')].find((e) => !e.matches(':disabled'));
  const target =
    marked ??
    tabbables(dialog.querySelector('.dialog-body'))[0] ??
    tabbables(dialog.querySelector('.modal-foot')).at(-1) ??
    dialog.querySelector<HTMLElement>('.dialog-close');
  target?.focus();
}

// Focus goes back where the dialog was opened from, while that control is
// still there to take it.
function returnFocus(opener: HTMLElement | null) {
  if (opener && opener !== document.body && opener.isConnected && !opener.matches(':disabled')) opener.focus();
}

// The frame shared by every dialog: a native modal dialog, so the page behind
// it is inert for the mouse, the keyboard and assistive technology alike. Only
// a press that starts on the backdrop itself closes it: a drag that begins
// inside the box and ends outside must not. Escape closes it as the close
// button does; nothing else happens on the way out.
export function DialogFrame({ eyebrow, title, onClose, foot, children }: DialogFrameProps) {
  const titleId = useId();
  const ref = useRef<HTMLDialogElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useLayoutEffect(() => {
    const dialog = ref.current!;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    // The browser's own Escape handling ends in a cancel event; when it may not
    // be prevented the dialog closes by itself, and the owner must follow.
    const onCancel = (event: Event) => {
      event.preventDefault();
      closeRef.current();
    };
    const onNativeClose = () => {
      if (!dialog.open) closeRef.current();
    };
    dialog.addEventListener('cancel', onCancel);
    dialog.addEventListener('close', onNativeClose);
    if (!dialog.open) dialog.showModal();
    focusFirstControl(dialog);
    return () => {
      dialog.removeEventListener('cancel', onCancel);
      dialog.removeEventListener('close', onNativeClose);
      dialog.close();
      // Runs once the whole change that closed the dialog is on the page, so
      // that a control removed by the same change is seen as gone.
      queueMicrotask(() => returnFocus(opener));
    };
  }, []);

  // A step of the dialog may remove the control that held focus.
  useEffect(() => {
    const dialog = ref.current;
    if (dialog?.open && !dialog.contains(document.activeElement)) focusFirstControl(dialog);
  });

  const onBackdropDown = (event: MouseEvent<HTMLDialogElement>) => {
    if (event.target !== event.currentTarget) return;
    const box = event.currentTarget.getBoundingClientRect();
    const outside =
      event.clientX < box.left || event.clientX > box.right || event.clientY < box.top || event.clientY > box.bottom;
    if (outside) onClose();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
      return;
    }
    if (event.key !== 'Tab') return;
    // Tab wraps inside the box rather than leaving for the browser's own
    // controls or the web view's window.
    const controls = tabbables(event.currentTarget);
    if (controls.length === 0) return;
    const first = controls[0];
    const last = controls[controls.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || !controls.includes(active as HTMLElement))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <dialog
      ref={ref}
      className="modal"
      aria-modal="true"
      aria-labelledby={titleId}
      onMouseDown={onBackdropDown}
      onKeyDown={onKeyDown}
    >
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
    </dialog>
  );
}
