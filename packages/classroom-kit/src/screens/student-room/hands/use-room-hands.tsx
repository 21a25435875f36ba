// Hands, speaking turns, the teacher's mic commands and reactions, wired to
// the room: one hook run by the room screen, and the context its dock
// controls and its sky read.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { handNo } from '../../../logic/hands';
import type { MyMic } from '../../../logic/mic';
import { REACT_RETRY_MS, REACTION_COOLDOWN_MS, reactionsFor, type ReactionDef } from '../../../logic/reactions';
import { teacherCall } from '../../../logic/teacher-call';
import { givenName as calledBy } from '../../../logic/names';
import { useReactionFeed, type ReactionFeed } from '../../../livekit/useStage';
import type { RoomView } from '../../../livekit/useRoom';
import type { UiLevel } from '../../../board/screens/levels';
import type { Reaction, RoomPersonRef, RoomToast, StudentRoomProps } from '../../../room/props';
import type { RoomTexts } from '../texts';
import { GROUP_PHASES } from '../view';
import { activitiesOf, reactionsLocked as activitiesLockReactions } from '../../../room/activities/room-of';
import { useLoweredByGroups, useLoweredByTeacher } from './use-lowered';
import { useMicCommands } from './use-mic-commands';
import { useMicTryToast } from './use-mic-try-toast';
import { useSpeakTurn } from './use-speak-turn';

export interface RoomHands extends RoomTexts {
  /** 1-based place in the queue, 0 when the hand is down. */
  handNo: number;
  up: boolean;
  onRaise(): Promise<unknown> | void;
  onLower(): Promise<unknown> | void;
  onLowerPressed(): void;
  onHandError(): void;
  /** Reactions offered, empty when locked. */
  offered: readonly ReactionDef[];
  react(reaction: Reaction): void;
  feed: ReactionFeed<Reaction>;
  /** Flights are off (focus lock, at the board). */
  flightsOff: boolean;
  nameOf(identity: string): string;
  /** A turn is open with the mic really on. */
  speaking: boolean;
  turnOpen: boolean;
  help: 'blocked' | 'none' | 'busy' | 'network' | null;
  micState: MyMic;
  allowedTip: boolean;
  quietLock: boolean;
  /** The dock's mic button turned the mic on. */
  micPressed(): void;
}

export const RoomHandsContext = createContext<RoomHands | null>(null);

/** The room's hands and reactions, for controls placed in the dock or the sky; null outside a room. */
export function useRoomHandsContext(): RoomHands | null {
  return useContext(RoomHandsContext);
}

export interface RoomHandsInput {
  p: StudentRoomProps;
  room: RoomView;
  texts: RoomTexts;
  level: UiLevel;
  /** The lead teacher's call, else the header's name. */
  lead: string;
  atBoard: boolean;
  focusLocked: boolean;
  toast(t: RoomToast): void;
}

const given = (full: string) => calledBy(full, false) || full;
const callOf = (language: string, who: RoomPersonRef) => teacherCall(language, { givenName: given(who.fullName), gender: who.gender });

export function useRoomHands(i: RoomHandsInput): RoomHands {
  const { p, room, texts, level, lead, atBoard, toast } = i;
  const { t, tier } = texts;
  const latest = useRef(p);
  latest.current = p;
  const setMicWish = useCallback((on: boolean) => {
    const c = latest.current;
    if (c.media.micOn !== on) c.onMediaChange({ ...c.media, micOn: on });
  }, []);
  const who = lead || t('teacherGeneric');

  // Onto or off the board: when, for the "one gesture" rules.
  const [boardMovedAt, setBoardMovedAt] = useState<number | null>(null);
  const [boardCallAt, setBoardCallAt] = useState<number | null>(null);
  const wasAtBoard = useRef(atBoard);
  useEffect(() => {
    if (wasAtBoard.current === atBoard) return;
    wasAtBoard.current = atBoard;
    const now = Date.now();
    setBoardMovedAt(now);
    if (atBoard) setBoardCallAt(now);
  }, [atBoard]);

  const no = handNo(p.hands, p.viewer.id);
  const up = no > 0;
  const micLive = room.state === 'connected' && !!room.local?.micOn;
  const problem = room.micProblem;

  const turn = useSpeakTurn({
    event: p.speakEvent,
    mic: { live: micLive, problem },
    boardMovedAt,
    whoOf: (from) => {
      const c = latest.current;
      const staff = [c.teacher, c.assistant].find((s) => s && s.id === from);
      return staff ? callOf(c.language, staff) : who;
    },
    tell: (key, name) => {
      if (key === 'turnDone') toast({ text: t('turnDone'), icon: 'ph-microphone', kind: 'info' });
      else toast({ text: t(key, { t: name }), icon: 'ph-microphone', pop: true, kind: 'info' });
    },
    onSpeakResult: p.onSpeakResult,
    setMicWish,
  });

  const mic = useMicCommands({
    mic: p.mic,
    micOn: !!room.local?.micOn,
    micFailing: problem !== null,
    turnOpen: turn.open,
    turnEndedAt: turn.endedAt,
    boardCallAt,
    tell: (key) => toast({ text: tier(key, { who }), icon: key === 'micMutedOnce' || key === 'micMutedMine' ? 'ph-microphone-slash' : 'ph-microphone', kind: 'info' }),
    setMicWish,
  });

  const micPressed = useMicTryToast({
    problem,
    inviteOpen: turn.open,
    helpUp: turn.help !== null,
    tell: (key) => toast({ text: t(key), icon: 'ph-warning', kind: 'warn' }),
  });

  const groupPhase = typeof p.groups.phase === 'string' ? p.groups.phase : null;
  const groupsRunning = (groupPhase !== null && GROUP_PHASES.has(groupPhase)) || p.groups.running === true;
  const ownLowerAt = useRef<number | null>(null);
  const calledAt = Math.max(turn.invitedAt ?? -Infinity, boardCallAt ?? -Infinity);
  useLoweredByTeacher({
    handUp: up,
    ownLowerAt: ownLowerAt.current,
    atBoard,
    groups: groupsRunning,
    calledAt: Number.isFinite(calledAt) ? calledAt : null,
    tell: () => toast({ text: tier('bLoweredByT', { t: who }), icon: 'ph-hand', kind: 'info', speak: level === 'G1_2' }),
  });
  useLoweredByGroups(up, groupsRunning, () => toast({ text: t('hsHandLoweredGroups'), icon: 'ph-info', kind: 'info', long: true }));

  // Reactions: shown at once, sent in the background, a refused send tried once more.
  const [own, setOwn] = useState<{ identity: string; reaction: Reaction; counter: number } | null>(null);
  const feed = useReactionFeed<Reaction>(own);
  const seen = useRef<Record<string, number>>({});
  useEffect(() => {
    for (const [id, stamp] of Object.entries(p.reactionStamps)) {
      const r = p.reactions[id];
      if (!r || seen.current[id] === stamp) continue;
      seen.current[id] = stamp;
      if (id !== p.viewer.id) feed.push(id, r);
    }
  }, [p.reactions, p.reactionStamps, p.viewer.id, feed.push]);
  const lastPress = useRef(-Infinity);
  const retries = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const all = retries.current;
    return () => all.forEach(clearTimeout);
  }, []);
  const react = useCallback((reaction: Reaction) => {
    const now = Date.now();
    if (now - lastPress.current < REACTION_COOLDOWN_MS) return;
    lastPress.current = now;
    const c = latest.current;
    setOwn((o) => ({ identity: c.viewer.id, reaction, counter: (o?.counter ?? 0) + 1 }));
    const again = () => {
      const id = setTimeout(() => {
        retries.current.delete(id);
        void Promise.resolve()
          .then(() => latest.current.onReact(reaction))
          .catch(() => undefined);
      }, REACT_RETRY_MS);
      retries.current.add(id);
    };
    void Promise.resolve()
      .then(() => c.onReact(reaction))
      .catch(again);
  }, []);

  // The activities' rule (an open quick check, a running quiz, the teacher's switch) when the app filled them.
  const acts = activitiesOf(p.activities);
  const reactionsLocked =
    p.activities.reactionsOff === true || (acts ? activitiesLockReactions(acts) : false) || p.activities.checkOpen === true || p.activities.quizRunning === true;
  const offered = useMemo(() => (reactionsLocked || i.focusLocked ? [] : reactionsFor(p.ageBand)), [reactionsLocked, i.focusLocked, p.ageBand]);
  const nameOf = useCallback(
    (id: string) => {
      const c = latest.current;
      if (id === c.viewer.id) return t('rxYou');
      const known = c.hands.find((h) => h.accountId === id)?.fullName ?? room.remotes.find((r) => r.identity === id)?.name;
      return known ? given(known) : '—';
    },
    [t, room.remotes],
  );

  return {
    t,
    tier,
    handNo: no,
    up,
    onRaise: p.onRaise,
    onLower: p.onLower,
    onLowerPressed: () => void (ownLowerAt.current = Date.now()),
    onHandError: () => toast({ text: t('actionErr'), icon: 'ph-warning', kind: 'warn' }),
    offered,
    react,
    feed,
    flightsOff: i.focusLocked || atBoard,
    nameOf,
    speaking: turn.live,
    turnOpen: turn.open,
    help: turn.help,
    micState: mic.state,
    allowedTip: mic.allowedTip,
    quietLock: mic.quietLock,
    micPressed,
  };
}
