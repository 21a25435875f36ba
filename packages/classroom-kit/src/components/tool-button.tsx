// The room's tool button: every dock button and most room buttons. With
// words the label shows and the title carries the key tip; icon-only, the
// label is hidden text and a tooltip anchor shows the key tip on hover or
// keyboard focus. A locked button stays pressable so its press can explain.

import { useId, useState, type ReactNode, type Ref } from 'react';
import { ariaKeys, keyTip, type KeyCombo } from '../logic/keys';
import { cx } from './class-names';
import { Icon } from './icon';
import { Spinner } from './spinner';

export interface ToolButtonProps {
  icon: string;
  label: string;
  onClick(): void;
  danger?: boolean;
  /** Student touch size. */
  student?: boolean;
  /** The pressed look of a raised hand or an active share. */
  raised?: boolean;
  /** The filled primary look of the youngest board level. */
  hero?: boolean;
  iconOnly?: boolean;
  pressed?: boolean;
  busy?: boolean;
  locked?: boolean;
  /** Locked, dimmed only, without the lock badge. */
  plainLock?: boolean;
  hint?: string;
  keys?: KeyCombo | null;
  badge?: number | null;
  badgeKind?: 'wait';
  badgeSr?: string;
  dot?: { kind: string; text: string } | null;
  expanded?: boolean;
  controls?: string;
  hasPopup?: 'dialog' | 'menu' | 'true';
  a11yLabel?: string;
  /** A warning mark in place of the state. */
  warn?: boolean;
  part?: string;
  ref?: Ref<HTMLButtonElement>;
  children?: ReactNode;
}

/** The button's accessible name. */
export function toolNameOf(p: Pick<ToolButtonProps, 'a11yLabel' | 'label' | 'badge' | 'badgeSr'>): string {
  if (p.a11yLabel) return p.a11yLabel;
  if (p.badge != null && p.badge > 0) return [p.label, String(p.badge), p.badgeSr?.trim()].filter(Boolean).join(' ');
  return p.label;
}

export function ToolButton(p: ToolButtonProps) {
  const keys = p.keys && p.keys.length > 0 ? p.keys : null;
  const tip = keyTip(p.hint ?? p.label, keys);
  const title = p.iconOnly ? undefined : keys ? keyTip(p.label, keys) : p.hint;
  const button = (
    <button
      ref={p.ref}
      type="button"
      className={cx('room-tool', p.danger && 'room-tool-danger', p.student && 'room-tool-student', p.raised && 'room-tool-raised', p.hero && 'room-tool-hero', p.iconOnly && 'room-tool-icon')}
      data-part={p.part}
      data-locked={p.locked ? '' : undefined}
      title={title}
      aria-label={toolNameOf(p)}
      aria-pressed={p.pressed === undefined ? undefined : p.pressed}
      aria-busy={p.busy || undefined}
      aria-disabled={p.locked || undefined}
      aria-keyshortcuts={keys ? ariaKeys(keys) : undefined}
      aria-expanded={p.expanded}
      aria-controls={p.controls}
      aria-haspopup={p.locked ? undefined : p.hasPopup}
      onClick={p.onClick}
    >
      {p.busy ? <Spinner /> : <Icon name={p.icon} />}
      {p.warn ? <Icon name="ph-warning" small className="room-tool-warn" /> : null}
      {p.locked && !p.plainLock ? <Icon name="ph-lock" small className="room-tool-lock" /> : null}
      <span className={p.iconOnly ? 'room-sr' : 'room-tool-label'}>{p.label}</span>
      {p.badge != null && p.badge > 0 ? (
        <span className="room-tool-badge" data-kind={p.badgeKind} aria-hidden="true">
          {p.badge}
        </span>
      ) : null}
      {p.dot ? (
        <span className="room-tool-dot" data-kind={p.dot.kind}>
          <span className="room-sr">{p.dot.text}</span>
        </span>
      ) : null}
      {p.children}
    </button>
  );
  return p.iconOnly ? <TipAnchor tip={tip}>{button}</TipAnchor> : button;
}

function keyboardFocus(el: Element): boolean {
  try {
    return el.matches(':focus-visible');
  } catch {
    return true;
  }
}

/** A tooltip shown while the wrapped control is hovered or keyboard-focused. */
export function TipAnchor({ tip, children }: { tip: string; children: ReactNode }) {
  const [hover, setHover] = useState(false);
  const [focus, setFocus] = useState(false);
  const id = useId();
  return (
    <span
      className="tip-anchor room-tip-anchor"
      onPointerEnter={() => setHover(true)}
      onPointerLeave={() => setHover(false)}
      onFocus={(e) => setFocus(keyboardFocus(e.target))}
      onBlur={() => setFocus(false)}
      aria-describedby={id}
    >
      {children}
      <span id={id} role="tooltip" className="room-tip" data-shown={hover || focus ? '' : undefined}>
        {tip}
      </span>
    </span>
  );
}
