import type { ButtonHTMLAttributes } from 'react';

export type FocusableButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type'> & { inactive: boolean };

// A button that may be unable to act for a while: its command is running, or
// it has reached the end of what it pages through. It is then marked inactive
// instead of disabled: a disabled button throws keyboard focus back to the
// page body, an inactive one keeps it and only ignores presses.
export function FocusableButton({ inactive, onClick, ...rest }: FocusableButtonProps) {
  return (
    <button type="button" {...rest} aria-disabled={inactive || undefined} onClick={inactive ? undefined : onClick} />
  );
}
