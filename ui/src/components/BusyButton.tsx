import type { ButtonHTMLAttributes } from 'react';

export type BusyButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type'> & { busy: boolean };

// A button that starts a command. While the command runs it is marked busy
// instead of disabled: a disabled button throws keyboard focus back to the
// page body, a busy one keeps it and only ignores presses.
export function BusyButton({ busy, onClick, ...rest }: BusyButtonProps) {
  return <button type="button" {...rest} aria-disabled={busy || undefined} onClick={busy ? undefined : onClick} />;
}
