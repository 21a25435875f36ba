// The room's hand button, reaction button with its picker, and the flying
// reactions layer. Standalone: the dock places the buttons, the room mounts
// the sky once; texts and callbacks come in as props.

import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { cx } from './class-names';
import { Icon } from './icon';
import { BLANK_GIF, RX_FLOAT_MS, RX_REMOVE_MS, addFlight, cryptoUnit, flightPath, reactionDef, type Flight, type ReactionDef } from '../logic/reactions';
import type { Reaction } from '../room/props';
import './room-tools.css';

type Say = (key: string, options?: Record<string, unknown>) => string;

export function Emoji({ reaction, label }: { reaction: Reaction; label?: string }) {
  const def = reactionDef(reaction);
  return <img className="emoji" data-emoji={def?.picture} src={BLANK_GIF} alt={label ?? ''} aria-hidden={label ? undefined : true} />;
}

export interface StudentHandToolProps {
  up: boolean;
  t: Say;
  /** The class level's variant of a text. */
  tier: Say;
  onRaise(): Promise<unknown> | void;
  onLower(): Promise<unknown> | void;
  /** A raise or lower that failed: the room toasts `actionErr`. */
  onError(): void;
  /** After a raise the school accepted (pinning may arm). */
  onRaised?(): void;
  /** Before "lower" is sent: a hand gone within a moment is the student's own doing. */
  onLowerPressed?(): void;
}

/** The hand button; a press waits for the last one. The server's list says whether the hand is up. */
export function StudentHandTool(p: StudentHandToolProps) {
  const busy = useRef(false);
  const toggleHand = useCallback(async () => {
    if (busy.current) return;
    busy.current = true;
    try {
      if (p.up) {
        p.onLowerPressed?.();
        await p.onLower();
      } else {
        await p.onRaise();
        p.onRaised?.();
      }
    } catch {
      p.onError();
    } finally {
      busy.current = false;
    }
  }, [p]);
  const label = p.up ? p.t('hsHandUp') : p.tier('raise');
  return (
    <button
      type="button"
      className={cx('room-tool', 'room-hand', p.up && 'is-up')}
      data-part="hand"
      aria-pressed={p.up}
      aria-label={label}
      title={p.up ? p.tier('lower') : label}
      onClick={() => void toggleHand()}
    >
      <Icon name={p.up ? 'ph-hand-waving' : 'ph-hand'} />
    </button>
  );
}

/** The picker closes this long after the pointer left button and picker. */
export const PICKER_LEAVE_MS = 300;

export interface ReactionPickerProps {
  offered: readonly ReactionDef[];
  t: Say;
  onPick(reaction: Reaction): void;
}

/** The smiley button and its picker of the band's reactions. */
export function ReactionPicker(p: ReactionPickerProps) {
  const [open, setOpen] = useState(false);
  const hoverOpened = useRef(false);
  const leaveTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const button = useRef<HTMLButtonElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const id = useId();

  const stay = () => clearTimeout(leaveTimer.current);
  const enter = (e: React.PointerEvent) => {
    stay();
    if (e.pointerType !== 'mouse' || open) return;
    hoverOpened.current = true;
    setOpen(true);
  };
  const leave = (e: React.PointerEvent) => {
    if (e.pointerType !== 'mouse') return;
    stay();
    leaveTimer.current = setTimeout(() => setOpen(false), PICKER_LEAVE_MS);
  };
  const click = () => {
    // A click right after the hover opened it keeps it open.
    if (hoverOpened.current) hoverOpened.current = false;
    else setOpen((o) => !o);
  };
  useEffect(() => () => clearTimeout(leaveTimer.current), []);
  useEffect(() => {
    if (!open) {
      hoverOpened.current = false;
      return;
    }
    const down = (e: PointerEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setOpen(false);
      button.current?.focus();
    };
    document.addEventListener('pointerdown', down, true);
    document.addEventListener('keydown', key);
    return () => {
      document.removeEventListener('pointerdown', down, true);
      document.removeEventListener('keydown', key);
    };
  }, [open]);

  return (
    <div className="room-react" ref={root} onPointerEnter={enter} onPointerLeave={leave}>
      <button
        ref={button}
        type="button"
        className="room-tool"
        data-part="reactions"
        aria-label={p.t('reactions')}
        title={p.t('reactions')}
        aria-expanded={open}
        aria-controls={open ? id : undefined}
        onClick={click}
      >
        <Icon name="ph-smiley" />
      </button>
      {open ? (
        <div className="room-react-picker" id={id} role="group" aria-label={p.t('rxGroup')}>
          {p.offered.map((r) => (
            <button
              key={r.code}
              type="button"
              className="room-react-item"
              data-reaction={r.code}
              aria-label={p.t('rxSend', { x: p.t(r.textKey) })}
              title={p.t(r.textKey)}
              onClick={() => {
                setOpen(false);
                p.onPick(r.code);
              }}
            >
              <Emoji reaction={r.code} />
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export interface ReactionStreamProps {
  /** Identity → the reaction shown now. */
  active: ReadonlyMap<string, Reaction>;
  /** Identity → the stamp of the latest reaction; each change is one flight. */
  stamps: ReadonlyMap<string, string>;
  /** The sender's name as shown: the student's own "you" word, a classmate's given name, else "—". */
  nameOf(identity: string): string;
  t: Say;
  off?: boolean;
}

/** Every new (reaction, stamp) of a person flies once from the bottom edge; at most 28 at once. */
export function ReactionStream(p: ReactionStreamProps) {
  const [flights, setFlights] = useState<Flight[]>([]);
  const seen = useRef(new Map<string, string>());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const latest = useRef(p);
  latest.current = p;

  useEffect(() => {
    const started: Flight[] = [];
    for (const [from, stamp] of p.stamps) {
      if (seen.current.get(from) === stamp) continue;
      seen.current.set(from, stamp);
      const reaction = p.active.get(from);
      if (!reaction || p.off) continue;
      const r = cryptoUnit();
      const at = Date.now();
      started.push({ key: `${from}:${stamp}`, from, reaction, startedAt: at, ...flightPath(r, window.innerWidth, window.innerHeight) });
    }
    if (!started.length) return;
    setFlights((list) => started.reduce(addFlight, list));
    for (const f of started) {
      const id = setTimeout(() => {
        timers.current.delete(id);
        setFlights((list) => list.filter((x) => x.key !== f.key));
      }, RX_REMOVE_MS);
      timers.current.add(id);
    }
  }, [p.stamps, p.active, p.off]);
  useEffect(() => {
    const all = timers.current;
    return () => all.forEach(clearTimeout);
  }, []);
  useEffect(() => {
    if (p.off) setFlights([]);
  }, [p.off]);

  return (
    <div className="room-rx-stream" data-part="reaction-stream" data-flights={flights.length}>
      {flights.map((f) => (
        <div
          key={f.key}
          className="room-rx-flight"
          data-from={f.from}
          data-reaction={f.reaction}
          aria-hidden="true"
          style={{ left: `${f.x}px`, '--rx-rise': `${-f.rise}px`, '--rx-sway': `${f.sway}px`, '--rx-ms': `${RX_FLOAT_MS}ms` } as React.CSSProperties}
        >
          <Emoji reaction={f.reaction} />
          <span className="room-rx-name">{p.nameOf(f.from)}</span>
        </div>
      ))}
      <ul className="room-rx-said">
        {flights.map((f) => {
          const def = reactionDef(f.reaction);
          return <li key={f.key}>{p.t('rxPulseOne', { name: p.nameOf(f.from), x: def ? p.t(def.textKey) : '' })}</li>;
        })}
      </ul>
    </div>
  );
}

/** The room's sky: flying reactions (and anything else that flies), once per room screen. */
export function ClassSky({ children }: { children?: ReactNode }) {
  return (
    <div className="room-sky">
      {children}
    </div>
  );
}
