import type { ReactNode } from 'react';
import { cx } from './class-names';
import { Icon } from './icon';

export type PatternKind = 'empty' | 'error';

export interface PatternProps {
  kind: PatternKind;
  icon?: string;
  title: ReactNode;
  text?: ReactNode;
  actions?: ReactNode;
  /** Without the surrounding card, for places that are a card already. */
  bare?: boolean;
  /** Drawn behind the icon (the app puts its brand decoration there). */
  decoration?: ReactNode;
  className?: string;
}

/** An empty list is news for later; an error needs telling now. */
export function Pattern({ kind, icon, title, text, actions, bare, decoration, className }: PatternProps) {
  const live = kind === 'error' ? { role: 'alert' } : { role: 'status', 'aria-live': 'polite' as const };
  return (
    <div
      {...live}
      className={cx('kit-pattern', !bare && 'kit-card', className)}
      data-component="Comp_Pattern"
      data-state={kind}
    >
      {(icon || decoration) && (
        <div className="kit-pattern-art">
          {decoration}
          {icon && <Icon name={icon} className="kit-pattern-icon" />}
        </div>
      )}
      <p className="kit-pattern-title">{title}</p>
      {text != null && <div className="kit-pattern-text">{text}</div>}
      {actions != null && <div className="kit-pattern-actions">{actions}</div>}
    </div>
  );
}
