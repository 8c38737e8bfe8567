import type { ReactNode } from 'react';

// Where the sentence a command leaves behind appears. The region is on the
// page before the sentence arrives (empty, and then out of the layout), so a
// screen reader is already watching it and reads the sentence when it comes.
export function LiveStatus({ className, children }: { className?: string; children?: ReactNode }) {
  return (
    <div role="status" className={className ? `live-status ${className}` : 'live-status'}>
      {children}
    </div>
  );
}
