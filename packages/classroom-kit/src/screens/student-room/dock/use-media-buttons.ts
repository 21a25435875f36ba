// The mic and camera buttons' state and press, shared by the dock, the
// palette and the own shortcuts so each runs the same path: the state from
// the wish, the real track and the problem; a button busy 2 s shows the
// "allow" band, busy 15 s falls back to retry; a press retries in the retry
// state, else flips the wish. A mic the server turned off drops the wish.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { MediaKind } from '../../../livekit/room-rules';
import type { MediaPrefs, RoomView } from '../../../livekit/useRoom';
import type { RoomMediaProblem } from '../../../logic/device-check';
import { dockMedia, mediaPressOf, MEDIA_STUCK_MS, PERM_HINT_MS, stuckMedia, type DockMedia } from '../../../logic/stage';

export type BusyPhase = 'none' | 'wait' | 'hint' | 'stuck';

/** How long the button has been busy, in steps, on the room's timers. */
export function useBusyPhase(busy: boolean): BusyPhase {
  const [phase, setPhase] = useState<BusyPhase>('none');
  useEffect(() => {
    if (!busy) {
      setPhase('none');
      return;
    }
    setPhase('wait');
    const hint = setTimeout(() => setPhase('hint'), PERM_HINT_MS);
    const stuck = setTimeout(() => setPhase('stuck'), MEDIA_STUCK_MS);
    return () => {
      clearTimeout(hint);
      clearTimeout(stuck);
    };
  }, [busy]);
  return busy ? phase : 'none';
}

export interface MediaButton {
  kind: MediaKind;
  state: DockMedia;
  problem: RoomMediaProblem | null;
  wanted: boolean;
  press(): void;
}

export interface MediaButtons {
  mic: MediaButton;
  cam: MediaButton;
  /** The "allow" band: a button busy between 2 s and 15 s. */
  permHint: boolean;
}

export interface MediaButtonsInputs {
  media: MediaPrefs;
  onMediaChange(media: MediaPrefs): void;
  view: Pick<RoomView, 'local' | 'micProblem' | 'camProblem' | 'retryMedia'>;
  inRoom: boolean;
  onMicTry?: () => void;
}

export function useMediaButtons(i: MediaButtonsInputs): MediaButtons {
  const local = i.inRoom ? i.view.local : null;
  const micActual = local ? local.micOn : null;
  const camActual = local ? local.camOn : null;
  const micRaw = dockMedia(i.media.micOn, micActual, i.view.micProblem);
  const camRaw = dockMedia(i.media.camOn, camActual, i.view.camProblem);
  const micPhase = useBusyPhase(micRaw.busy);
  const camPhase = useBusyPhase(camRaw.busy);
  const mic = micPhase === 'stuck' ? stuckMedia(micRaw) : micRaw;
  const cam = camPhase === 'stuck' ? stuckMedia(camRaw) : camRaw;

  const latest = useRef({ i, mic, cam });
  latest.current = { i, mic, cam };
  const press = useCallback((kind: MediaKind) => {
    const { i: now, mic: m, cam: c } = latest.current;
    const state = kind === 'mic' ? m : c;
    const wanted = kind === 'mic' ? now.media.micOn : now.media.camOn;
    const next = mediaPressOf(state, wanted);
    const on = next.kind === 'retry' ? true : next.on;
    if (on !== wanted) now.onMediaChange(kind === 'mic' ? { ...now.media, micOn: on } : { ...now.media, camOn: on });
    if (next.kind === 'retry') now.view.retryMedia(kind);
    if (kind === 'mic' && on) now.onMicTry?.();
  }, []);
  const pressMic = useCallback(() => press('mic'), [press]);
  const pressCam = useCallback(() => press('cam'), [press]);

  // The server turned the mic off under a standing wish: the wish follows.
  const micWas = useRef(micActual);
  useEffect(() => {
    const was = micWas.current;
    micWas.current = micActual;
    const now = latest.current.i;
    if (was === true && micActual === false && now.media.micOn && !now.view.micProblem) now.onMediaChange({ ...now.media, micOn: false });
  }, [micActual]);

  const permHint = micPhase === 'hint' || camPhase === 'hint';
  const key = JSON.stringify([mic, cam, i.view.micProblem, i.view.camProblem, i.media.micOn, i.media.camOn, permHint]);
  return useMemo<MediaButtons>(
    () => ({
      mic: { kind: 'mic', state: mic, problem: i.view.micProblem, wanted: i.media.micOn, press: pressMic },
      cam: { kind: 'cam', state: cam, problem: i.view.camProblem, wanted: i.media.camOn, press: pressCam },
      permHint,
    }),
    [key, pressMic, pressCam], // eslint-disable-line react-hooks/exhaustive-deps
  );
}
