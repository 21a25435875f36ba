// Three bars of signal strength: the device check's network, the lobby's
// connection. Decoration beside a text that says the same.

import { cx } from './class-names';

export interface SignalBarsProps {
  /** How many of the three bars are lit. */
  level: 1 | 2 | 3;
  /** Still measuring or connecting: the bars breathe. */
  busy?: boolean;
  className?: string;
}

export function SignalBars({ level, busy, className }: SignalBarsProps) {
  return (
    <span className={cx('kit-bars', className)} data-component="Comp_SignalBars" data-level={level} data-busy={busy ? '' : undefined} aria-hidden="true">
      {[1, 2, 3].map((i) => (
        <span key={i} className="kit-bar" data-on={i <= level ? '' : undefined} />
      ))}
    </span>
  );
}
