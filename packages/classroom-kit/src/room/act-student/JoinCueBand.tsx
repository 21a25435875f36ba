// The short "you are in / reconnected" band. Its text is fixed once per
// cue; while the stage does not know its media yet the text waits a moment.

import { InBandPlace } from '../../screens/student-room/bands/room-bands';
import { useEffect, useRef, useState } from 'react';
import type { Lookup } from '../../i18n/language';
import { JOIN_CUE_MS, JOIN_CUE_POLL_MS, JOIN_CUE_SETTLE_MS } from '../activities/constants';
import { acceptCue, joinCueText, type StageMediaPos } from '../activities/join-cue';
import type { JoinCue } from '../activities/types';

export interface JoinCueBandProps {
  cue: JoinCue | null;
  /** The room's own flakiness: back after having been steady is a "reconnected" cue. */
  flaky?: boolean;
  media?: () => StageMediaPos;
  timerLeftS(): number | null;
  /** Another band holds the place (the quiz's "resumed"). */
  muted?: boolean;
  t: Lookup;
  now?: () => number;
}

/** The app's cues and the room's own, merged; a "reconnected" within 5 s of the last is dropped. */
export function useJoinCue(app: JoinCue | null, flaky: boolean | undefined, now: () => number): JoinCue | null {
  const [cue, setCue] = useState<JoinCue | null>(null);
  const lastReconnected = useRef<number | null>(null);
  const seq = useRef(0);
  const steady = useRef(false);
  const wasFlaky = useRef(false);
  const take = (kind: JoinCue['kind']) => {
    const c = { kind, seq: ++seq.current };
    if (!acceptCue(lastReconnected.current, c, now())) return;
    if (kind === 'reconnected') lastReconnected.current = now();
    setCue(c);
  };
  useEffect(() => {
    if (app) take(app.kind);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [app?.seq]);
  useEffect(() => {
    if (flaky) {
      wasFlaky.current = steady.current;
      return;
    }
    if (wasFlaky.current) take('reconnected');
    wasFlaky.current = false;
    steady.current = true;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [flaky]);
  return cue;
}

export function JoinCueBand({ cue: appCue, flaky, media = () => null, timerLeftS, muted, t, now = () => performance.now() }: JoinCueBandProps) {
  const cue = useJoinCue(appCue, flaky, now);
  const [shown, setShown] = useState<{ seq: number; text: string } | null>(null);
  useEffect(() => {
    if (!cue) return;
    let waited = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const settle = () => {
      const m = media();
      if (m === undefined && waited < JOIN_CUE_SETTLE_MS) {
        waited += JOIN_CUE_POLL_MS;
        timer = setTimeout(settle, JOIN_CUE_POLL_MS);
        return;
      }
      const txt = joinCueText(cue.kind, m ?? null, cue.kind === 'joined' ? timerLeftS() : null);
      setShown({ seq: cue.seq, text: txt.t === undefined ? t(txt.key) : t(txt.key, { t: txt.t }) });
      timer = setTimeout(() => setShown((s) => (s?.seq === cue.seq ? null : s)), JOIN_CUE_MS);
    };
    settle();
    return () => {
      if (timer) clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cue?.seq]);
  if (!shown || muted) return null;
  return (
    <InBandPlace place="join">
      <div className="act-join-band" data-part="join-band" role="status">
        {shown.text}
      </div>
    </InBandPlace>
  );
}
