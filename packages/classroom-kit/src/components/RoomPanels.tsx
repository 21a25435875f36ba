// Room panels: the confirmation every room question uses (leaving, the
// share surface, other questions) and the room's title line.

import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Alert } from './alert';
import { Button } from './button';
import { cx } from './class-names';
import { Icon } from './icon';
import { useReturnFocus } from './focus';
import { clipTitle } from '../logic/clip-text';

export interface ConfirmAlt {
  label: ReactNode;
  busyLabel?: ReactNode;
  onGo(): unknown;
}

export interface ConfirmDialogProps {
  icon?: string;
  title: ReactNode;
  text?: ReactNode;
  goLabel: ReactNode;
  busyLabel?: ReactNode;
  safeLabel: ReactNode;
  /** May be asynchronous: the dialog stays busy until it settles. */
  onGo(): unknown;
  onSafe(): void;
  danger?: boolean;
  student?: boolean;
  /** Shown when go or alt failed; the dialog stays open. */
  errorText?: ReactNode;
  /** Go and alt cannot run, and this says why. */
  disabledReason?: ReactNode;
  /** Go is the main answer: primary look, and it takes the focus. */
  goMain?: boolean;
  children?: ReactNode;
  alt?: ConfirmAlt;
}

type Running = 'go' | 'alt' | null;

/** The dialog's enabled buttons in order: what Tab cycles through. */
function ringOf(box: HTMLElement): HTMLButtonElement[] {
  return Array.from(box.querySelectorAll<HTMLButtonElement>('button')).filter((b) => !b.disabled && b.getAttribute('aria-disabled') !== 'true');
}

export function ConfirmDialog(p: ConfirmDialogProps) {
  const id = useId();
  const titleId = `${id}-title`;
  const textId = `${id}-text`;
  const reasonId = `${id}-reason`;
  const box = useRef<HTMLDivElement>(null);
  const safeRef = useRef<HTMLButtonElement>(null);
  const goRef = useRef<HTMLButtonElement>(null);
  const [running, setRunning] = useState<Running>(null);
  const [failed, setFailed] = useState(false);
  // Two presses within one event turn see the same state: this one does not.
  const busy = useRef(false);
  const mounted = useRef(true);
  useReturnFocus(true);
  useEffect(() => {
    mounted.current = true;
    (p.goMain ? goRef.current : safeRef.current)?.focus({ preventScroll: true });
    return () => {
      mounted.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const run = (which: 'go' | 'alt') => {
    if (busy.current || p.disabledReason) return;
    const fn = which === 'go' ? p.onGo : p.alt?.onGo;
    if (!fn) return;
    busy.current = true;
    setRunning(which);
    setFailed(false);
    Promise.resolve()
      .then(() => fn())
      .then(
        () => undefined,
        () => {
          if (mounted.current) setFailed(true);
        },
      )
      .finally(() => {
        busy.current = false;
        if (mounted.current) setRunning(null);
      });
  };

  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      if (!busy.current) p.onSafe();
      return;
    }
    if (e.key !== 'Tab' || !box.current) return;
    const ring = ringOf(box.current);
    e.preventDefault();
    if (ring.length === 0) return;
    const at = ring.indexOf(document.activeElement as HTMLButtonElement);
    const to = at < 0 ? (e.shiftKey ? ring.length - 1 : 0) : (at + (e.shiftKey ? ring.length - 1 : 1)) % ring.length;
    ring[to]!.focus();
  };

  const blocked = p.disabledReason != null;
  const safeVariant = p.danger || p.goMain ? 'secondary' : 'primary';
  const goVariant = p.danger ? 'danger' : p.goMain ? 'primary' : 'danger-ghost';
  const describedBy = blocked ? reasonId : undefined;
  return (
    <div className="kit-scrim scrim" data-component="Comp_Scrim">
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={p.text != null ? textId : undefined}
        tabIndex={-1}
        className={cx('kit-dialog', 'room-confirm')}
        data-component="Comp_Dialog"
        data-student={p.student ? '' : undefined}
        onKeyDown={onKey}
      >
        {p.icon ? <Icon name={p.icon} className="room-confirm-icon" /> : null}
        <h2 id={titleId} className="kit-dialog-title">
          {p.title}
        </h2>
        {p.text != null ? (
          <p id={textId} className="kit-dialog-text">
            {p.text}
          </p>
        ) : null}
        {p.children}
        {failed && p.errorText != null ? <Alert kind="danger" title={p.errorText} /> : null}
        {blocked ? (
          <div id={reasonId}>
            <Alert kind="warning" title={p.disabledReason} />
          </div>
        ) : null}
        <div className="kit-dialog-actions">
          <Button ref={safeRef} variant={safeVariant} student={p.student} data-part="confirm-safe" disabled={running !== null} onClick={() => !busy.current && p.onSafe()}>
            {p.safeLabel}
          </Button>
          {p.alt ? (
            <Button
              variant="secondary"
              student={p.student}
              data-part="confirm-alt"
              busy={running === 'alt'}
              busyLabel={p.alt.busyLabel}
              disabled={running === 'go'}
              aria-disabled={blocked || undefined}
              aria-describedby={describedBy}
              onClick={() => run('alt')}
            >
              {p.alt.label}
            </Button>
          ) : null}
          <Button
            ref={goRef}
            variant={goVariant}
            student={p.student}
            data-part="confirm-go"
            busy={running === 'go'}
            busyLabel={p.busyLabel}
            disabled={running === 'alt'}
            aria-disabled={blocked || undefined}
            aria-describedby={describedBy}
            onClick={() => run('go')}
          >
            {p.goLabel}
          </Button>
        </div>
      </div>
    </div>
  );
}

export interface RoomTitleProps {
  subjectName: string;
  className?: string | null;
  /** A second line under the title. */
  sub?: ReactNode;
}

/** The title as shown: each name cut to a title's length. */
export function roomTitleText(subjectName: string, className?: string | null): string {
  return className ? `${clipTitle(subjectName)} · ${clipTitle(className)}` : clipTitle(subjectName);
}

export function RoomTitle({ subjectName, className, sub }: RoomTitleProps) {
  const title = roomTitleText(subjectName, className);
  const whole = className ? `${subjectName} · ${className}` : subjectName;
  return (
    <div className="kit-topbar-titles room-title" title={whole}>
      <h1 className="kit-topbar-title truncate">{title}</h1>
      {sub != null ? <p className="kit-topbar-sub truncate">{sub}</p> : null}
    </div>
  );
}
