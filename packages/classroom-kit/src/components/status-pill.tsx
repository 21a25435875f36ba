import type { ReactNode } from 'react';
import { cx } from './class-names';
import { Icon } from './icon';
import { Spinner } from './spinner';

export type PillTone = 'neutral' | 'primary' | 'success' | 'warning' | 'danger' | 'accent';

export interface StatusPillProps {
  tone?: PillTone;
  icon?: string;
  /** Work in progress: a small spinner, and the pill is announced as status. */
  busy?: boolean;
  children: ReactNode;
  className?: string;
}

export function StatusPill({ tone = 'neutral', icon, busy, children, className }: StatusPillProps) {
  return (
    <span
      className={cx('kit-pill', className)}
      data-component="Comp_StatusPill"
      data-state={tone}
      data-busy={busy ? '' : undefined}
      role={busy ? 'status' : undefined}
    >
      {busy ? <Spinner small /> : icon ? <Icon name={icon} small /> : null}
      <span className="kit-pill-label">{children}</span>
    </span>
  );
}
