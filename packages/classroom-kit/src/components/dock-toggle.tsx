// The dock's mic and camera toggles. The state is the real track's (see
// `dockMedia`): busy reads "Đang bật…" with a spinner, the error state the
// device name with a warning. A blocked device gets a bubble with the way
// to allow it: it pops on entering the error state and on each press,
// shows while hovered or keyboard-focused, and hides after 8 s or on Escape.

import { useEffect, useId, useRef, useState } from 'react';
import type { KeyCombo } from '../logic/keys';
import { BLOCKED_HINT_MS, type DockMedia } from '../logic/stage';
import { ToolButton } from './tool-button';

export interface DockToggleTexts {
  /** The device name: "Mic", "Camera". */
  name: string;
  on: string;
  off: string;
  turningOn: string;
  blocked: string;
  /** Replaces the name while the student's turn is open (the youngest band). */
  speaking?: string | null;
}

export interface DockToggleProps {
  kind: 'mic' | 'cam';
  state: DockMedia;
  texts: DockToggleTexts;
  iconOnly: boolean;
  keys: KeyCombo | null;
  student?: boolean;
  onPress(): void;
}

const ICONS = { mic: ['ph-microphone', 'ph-microphone-slash'], cam: ['ph-video-camera', 'ph-video-camera-slash'] } as const;

export function DockToggle({ kind, state, texts, iconOnly, keys, student, onPress }: DockToggleProps) {
  const [popped, setPopped] = useState(0);
  const [near, setNear] = useState(false);
  const bubbleId = useId();
  const pop = () => setPopped((n) => n + 1);
  const wasError = useRef(false);
  useEffect(() => {
    if (state.error && !wasError.current) pop();
    wasError.current = state.error;
  }, [state.error]);
  const [timed, setTimed] = useState(false);
  useEffect(() => {
    if (popped === 0) return;
    setTimed(true);
    const id = setTimeout(() => setTimed(false), BLOCKED_HINT_MS);
    return () => clearTimeout(id);
  }, [popped]);
  const bubble = state.error && (timed || near);
  useEffect(() => {
    if (!bubble) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setTimed(false);
      setNear(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [bubble]);

  const name = texts.speaking ?? texts.name;
  const label = state.busy ? texts.turningOn : name;
  const hint = iconOnly ? `${texts.name}${state.on ? texts.on : texts.off}` : undefined;
  return (
    <span
      className="room-dock-media"
      data-part={`dock-${kind}`}
      data-state={state.busy ? 'busy' : state.error ? 'error' : state.retry ? 'retry' : state.on ? 'on' : 'off'}
      onPointerEnter={() => setNear(true)}
      onPointerLeave={() => setNear(false)}
      onFocus={() => setNear(true)}
      onBlur={() => setNear(false)}
    >
      <ToolButton
        icon={state.on || state.busy ? ICONS[kind][0] : ICONS[kind][1]}
        label={label}
        hint={hint}
        iconOnly={iconOnly}
        keys={keys}
        student={student}
        pressed={state.on}
        busy={state.busy}
        warn={state.error}
        a11yLabel={state.error ? texts.name : undefined}
        onClick={() => {
          if (state.error) pop();
          onPress();
        }}
      />
      {bubble ? (
        <span id={bubbleId} className="room-bubble room-dock-blocked" role="status" data-part="media-blocked">
          {texts.blocked}
        </span>
      ) : null}
    </span>
  );
}

/** The same toggle by the name the media parts use. */
export const MediaToggle = DockToggle;
