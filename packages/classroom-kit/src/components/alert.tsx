import type { ReactNode } from 'react';
import { cx } from './class-names';
import { Icon } from './icon';

export type AlertKind = 'info' | 'danger' | 'warning' | 'success';

export const ALERT_ICONS: Record<AlertKind, string> = {
  info: 'ph-info',
  danger: 'ph-warning-circle',
  warning: 'ph-warning',
  success: 'ph-check-circle',
};

export interface AlertProps {
  kind?: AlertKind;
  title: ReactNode;
  text?: ReactNode;
  /** Numbered things the student can try themselves, between text and actions. */
  steps?: readonly ReactNode[];
  actions?: ReactNode;
  className?: string;
}

/** Only a danger alert interrupts; the others wait their turn as a status. */
export function Alert({ kind = 'info', title, text, steps, actions, className }: AlertProps) {
  return (
    <div
      className={cx('kit-alert', className)}
      data-component="Comp_Alert"
      data-state={kind}
      role={kind === 'danger' ? 'alert' : 'status'}
    >
      <Icon name={ALERT_ICONS[kind]} className="kit-alert-icon" />
      <div className="kit-alert-body">
        <p className="kit-alert-title">{title}</p>
        {text != null && <div className="kit-alert-text">{text}</div>}
        {steps && steps.length > 0 && (
          <ol className="kit-alert-steps">
            {steps.map((step, i) => (
              <li key={i}>{step}</li>
            ))}
          </ol>
        )}
        {actions != null && <div className="kit-alert-actions">{actions}</div>}
      </div>
    </div>
  );
}
