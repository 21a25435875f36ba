// The speaking turn of the room: each speak event once, the mic wish with
// it, the invitation told once (with the mic clause when the mic came up),
// the result reported, and the help band while the mic fails.

import { useEffect, useRef, useState } from 'react';
import { INVITE_TOAST_WAIT_MS } from '../../../logic/mic';
import { STAGE_TOAST_MS } from '../../../logic/hands';
import type { SpeakEvent, SpeakStatus } from '../../../room/props';
import { TURN_START, turnOnEvent, turnOnMic, turnOnTellTimer, type MicFacts, type Step, type TurnEffect, type TurnState } from './speak-turn';

export interface SpeakTurnInput {
  event: SpeakEvent | null;
  mic: MicFacts;
  /** When the student last went onto or off the board, else null. */
  boardMovedAt: number | null;
  /** The inviting person's call (the lead teacher's, else the generic word). */
  whoOf(from: string | null): string;
  tell(key: 'invitedToastWho' | 'invitedWho' | 'turnDone', who?: string): void;
  onSpeakResult(turnId: string, status: SpeakStatus, reason?: string): void;
  setMicWish(on: boolean): void;
}

export interface SpeakTurn {
  open: boolean;
  /** Open with the mic really on: the mic button is live and the speaking pill shows. */
  live: boolean;
  help: TurnState['help'];
  endedAt: number | null;
  /** When the last invitation arrived, else null. */
  invitedAt: number | null;
}

export function useSpeakTurn(i: SpeakTurnInput): SpeakTurn {
  const [s, setS] = useState<TurnState>(TURN_START);
  const state = useRef(s);
  const input = useRef(i);
  input.current = i;
  const [invitedAt, setInvitedAt] = useState<number | null>(null);

  const run = (step: Step) => {
    state.current = step.next;
    setS(step.next);
    for (const e of step.effects) apply(e);
  };
  const apply = (e: TurnEffect) => {
    const c = input.current;
    if (e.kind === 'tell') c.tell(e.key, e.who);
    else if (e.kind === 'turnDone') c.tell('turnDone');
    else if (e.kind === 'micWish') c.setMicWish(e.on);
    else c.onSpeakResult(e.turnId, e.status, e.reason);
  };

  const { event } = i;
  useEffect(() => {
    if (!event) return;
    const c = input.current;
    const now = Date.now();
    const byBoard = c.boardMovedAt !== null && now - c.boardMovedAt < STAGE_TOAST_MS;
    const who = event.kind === 'invited' ? c.whoOf(event.from) : '';
    const before = state.current;
    run(turnOnEvent(before, event, { now, byBoard, who, mic: c.mic }));
    if (event.kind !== 'invited' || event.seq <= before.lastSeq) return;
    setInvitedAt(now);
    const id = setTimeout(() => run(turnOnTellTimer(state.current, event.turnId)), INVITE_TOAST_WAIT_MS);
    return () => clearTimeout(id);
  }, [event]); // eslint-disable-line react-hooks/exhaustive-deps

  const { live, problem } = i.mic;
  useEffect(() => {
    run(turnOnMic(state.current, { live, problem }));
  }, [live, problem]); // eslint-disable-line react-hooks/exhaustive-deps

  return { open: s.open, live: s.open && live, help: s.help, endedAt: s.endedAt, invitedAt };
}
