// The teacher's microphone commands as they reach this device: each new
// (version, state) of the session read is applied once, mutes and reports
// as `reactToMic` says, and tells the student unless the change only ends
// a speaking turn. A one-student mute (`mutedAt`) turns the mic off without
// touching the permission.

import { useEffect, useRef, useState } from 'react';
import { STAGE_TOAST_MS } from '../../../logic/hands';
import {
  ALLOWED_SETTLE_MS,
  MIC_ALLOWED_TOAST_MS,
  MIC_TIP_MS,
  TURN_END_MS,
  endsTurn,
  micOnLately,
  myMicOf,
  reactToMic,
  type MicApplied,
  type MyMic,
} from '../../../logic/mic';
import type { StudentRoomMic } from '../../../room/props';

export type MicToastKey = 'micMutedOnce' | 'micUnlockedToast' | 'micUnlockedMineToast' | 'micMutedMine';

export interface MicCommandsInput {
  mic: StudentRoomMic;
  /** The own microphone is on now. */
  micOn: boolean;
  /** A mic problem is up now. */
  micFailing: boolean;
  turnOpen: boolean;
  turnEndedAt: number | null;
  /** When the teacher last called the student to the board, else null. */
  boardCallAt: number | null;
  tell(key: MicToastKey): void;
  setMicWish(on: boolean): void;
}

export interface MicCommands {
  /** The permission the mic button follows. */
  state: MyMic;
  /** The "you may turn your mic on" bubble is up. */
  allowedTip: boolean;
  /** The last change ended a turn: the lock bubble does not pop by itself. */
  quietLock: boolean;
}

const NOTICE_KEY = { mutedOnce: 'micMutedOnce', unlocked: 'micUnlockedToast', unlockedMine: 'micUnlockedMineToast' } as const;

export function useMicCommands(i: MicCommandsInput): MicCommands {
  const input = useRef(i);
  input.current = i;
  const applied = useRef<MicApplied | null>(null);
  const [state, setState] = useState<MyMic>(() => myMicOf(i.mic.myMic) ?? 'FOLLOW_POLICY');
  const [quietLock, setQuietLock] = useState(false);
  const [tipAt, setTipAt] = useState<number | null>(null);

  // When the mic last went off: the server cuts the track before its message arrives.
  const offAt = useRef<number | null>(null);
  const wasOn = useRef(i.micOn);
  if (wasOn.current !== i.micOn) {
    if (!i.micOn) offAt.current = Date.now();
    wasOn.current = i.micOn;
  }

  const version = i.mic.micPolicyVersion;
  const incoming = myMicOf(i.mic.myMic);
  useEffect(() => {
    if (incoming === null) return;
    const c = input.current;
    const now = Date.now();
    const before = applied.current;
    const r = reactToMic(before, { version, state: incoming }, micOnLately(c.micOn, offAt.current, now));
    if (!r.apply) return;
    const turnEnd = endsTurn(before?.state ?? null, incoming, c.turnOpen, c.turnEndedAt, now);
    applied.current = { version, state: incoming };
    setState(incoming);
    setQuietLock(turnEnd);
    if (r.mute) c.setMicWish(false);
    if (r.report) c.mic.onReport(r.report, version);
    if (incoming !== 'ALLOWED') setTipAt(null);
    if (!r.notice || r.notice === 'denied' || turnEnd) return;
    if (r.notice !== 'allowed') {
      c.tell(NOTICE_KEY[r.notice]);
      return;
    }
    const id = setTimeout(() => {
      const l = input.current;
      const at = Date.now();
      if (l.turnOpen || (l.turnEndedAt !== null && at - l.turnEndedAt < TURN_END_MS)) return;
      if (applied.current?.state !== 'ALLOWED') return;
      if (l.boardCallAt !== null && at - l.boardCallAt < STAGE_TOAST_MS) return;
      setTipAt(at);
    }, ALLOWED_SETTLE_MS);
    return () => clearTimeout(id);
  }, [version, incoming]);

  // The bubble lives its time; a mic failure soon after it takes it away.
  useEffect(() => {
    if (tipAt === null) return;
    const id = setTimeout(() => setTipAt(null), MIC_TIP_MS);
    return () => clearTimeout(id);
  }, [tipAt]);
  useEffect(() => {
    if (i.micFailing && tipAt !== null && Date.now() - tipAt < MIC_ALLOWED_TOAST_MS) setTipAt(null);
  }, [i.micFailing, tipAt]);

  // The teacher muted this one student.
  const { mutedAt } = i.mic;
  useEffect(() => {
    if (mutedAt === null) return;
    const c = input.current;
    if (c.micOn) c.setMicWish(false);
    if (micOnLately(c.micOn, offAt.current, Date.now())) c.tell('micMutedMine');
  }, [mutedAt]);

  return { state, allowedTip: tipAt !== null && state === 'ALLOWED', quietLock };
}
