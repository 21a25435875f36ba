// What follows when the media room is left: the notice, the group router, or
// the rejoin loop over the entry attempt; and coming back from the "lost"
// page. The timing rules are the kit's; this module only joins them to the
// entry attempt and the stores.

import type { ApolloClient } from '@apollo/client';
import {
  afterLeave,
  ComeBack,
  lostAtOf,
  realTimers,
  RejoinLoop,
  SingleAsk,
  type AskDeps,
  type AskKind,
  type LeaveReason,
  type Timers,
} from '@moravine/classroom-kit/logic/reconnect';
import type { ClassView } from '@moravine/classroom-kit/logic/workspace';
import { browserOffline } from '@moravine/classroom-kit/logic/online';
import { JOIN_SESSION } from '../api';
import { apolloEnterDeps, enterOnce, type EnterDeps } from './enter';
import type { Names, Step } from './entry-steps';
import { useAfterClass } from './after-leave-store';
import { useLobbyStore } from './lobby/store';
import { useRoomStore } from './room';


export type MediaLeave =
  | { kind: 'ignore' }
  /** The server moved the student between rooms: the group router rejoins now. */
  | { kind: 'group' }
  | { kind: 'notice'; notice: 'ended' | 'switched' }
  | { kind: 'rejoin'; lostAt: number };

/** The media room's leave, read by where the student was. */
export function mediaLeaveOf(reason: LeaveReason, o: { byChoice: boolean; inGroup: boolean; mark?: number; now: number }): MediaLeave {
  if (o.inGroup && (reason === 'roomDeleted' || reason === 'removed')) return { kind: 'group' };
  const a = afterLeave(reason, o.byChoice);
  if (a === 'ignore') return { kind: 'ignore' };
  if (a === 'ended' || a === 'switched') return { kind: 'notice', notice: a };
  return { kind: 'rejoin', lostAt: lostAtOf(reason, o.mark, o.now) };
}

/** An entry step as the rejoin reads it: the lobby is never entered from here. */
export function askKindOf(s: Step): AskKind {
  switch (s.step) {
    case 'room':
    case 'flash':
    case 'ask':
    case 'blocked':
    case 'lobbyNeeded':
      return s.step;
    case 'lobby':
      return 'lobbyNeeded';
    default:
      return 'error';
  }
}

/** A held board that reports closed: the teacher ended the lesson while the student was away. */
export function noticeAfterBoardClosed(notice: 'ended' | 'switched' | 'lost' | null): 'ended' | 'switched' | 'lost' | null {
  return notice === 'lost' ? 'ended' : notice;
}

const TIMED_OUT: Step = { step: 'error', failure: 'network' };

/** The entry deps with the join request bound to an abort signal (a hung request is cut off). */
export function abortableEnterDeps(client: ApolloClient, signal: AbortSignal): EnterDeps {
  return {
    ...apolloEnterDeps(client),
    joinSession: async (variables) =>
      (await client.mutate({ mutation: JOIN_SESSION, variables: variables as never, context: { fetchOptions: { signal } } })).data?.joinClassSession,
  };
}

export interface RejoinPorts {
  /** The entry attempt without the lobby and without a device check result. */
  enter(signal: AbortSignal): Promise<Step>;
  view(): ClassView | null;
  noticeShown(): boolean;
  joined(join: Extract<Step, { step: 'room' }>): void;
  blocked(block: Extract<Step, { step: 'blocked' }>): void;
  notice(kind: 'ended' | 'lost'): void;
  now?(): number;
  random?(): number;
  timers?: Timers;
  offline?(): boolean;
  onOnline?(fn: () => void): () => void;
}

export interface Rejoin {
  /** A media leave that the server may undo; `lostAt` from `mediaLeaveOf`. */
  start(lostAt: number): void;
  /** Whether the loop is running or the lost page may still ask (the mark is kept). */
  readonly lostAt: number | null;
  /** The lost page is shown: ask on the network's return. */
  startComeBack(): void;
  /** The lost page went: no more asking on its behalf (the mark is kept). */
  stopComeBack(): void;
  /** The page's "Vào lớp": one ask; false when the device check should open. */
  askOnce(): Promise<boolean>;
  stop(): void;
}

const onlineEvent = (fn: () => void): (() => void) => {
  if (typeof window === 'undefined') return () => undefined;
  window.addEventListener('online', fn);
  return () => window.removeEventListener('online', fn);
};

export function createRejoin(p: RejoinPorts): Rejoin {
  const deps: AskDeps<Step> = {
    now: p.now ?? Date.now,
    random: p.random ?? Math.random,
    timers: p.timers ?? realTimers,
    ask: (signal) => p.enter(signal),
    kindOf: askKindOf,
    timedOut: TIMED_OUT,
  };
  let mark: number | null = null;
  // Set by `stop`: an ask still in flight then answers into nothing (a
  // "room" after the lesson ended must not put the student back in).
  let stopped = false;
  const asks = new SingleAsk<Step>(deps);
  const back = (s: Step) => {
    if (stopped) return;
    mark = null;
    p.joined(s as Extract<Step, { step: 'room' }>);
  };
  const blocked = (s: Step) => {
    if (stopped) return;
    mark = null;
    p.blocked(s as Extract<Step, { step: 'blocked' }>);
  };
  const ended = () => {
    if (stopped) return;
    mark = null;
    p.notice('ended');
  };
  const loop = new RejoinLoop<Step>(deps, asks, {
    noticeShown: p.noticeShown,
    view: p.view,
    joined: back,
    ended,
    lost: () => {
      if (!stopped) p.notice('lost');
    },
    blocked,
  });
  const comeBack = new ComeBack<Step>(deps, asks, {
    offline: p.offline ?? browserOffline,
    onOnline: p.onOnline ?? onlineEvent,
    joined: back,
    blocked,
    ended,
  });
  return {
    start(lostAt) {
      comeBack.stop();
      stopped = false;
      mark = lostAt;
      loop.start(lostAt);
    },
    get lostAt() {
      return mark;
    },
    startComeBack() {
      if (mark !== null && !stopped) comeBack.start();
    },
    stopComeBack: () => comeBack.stop(),
    askOnce: async () => (stopped ? false : (await comeBack.askOnce()) && !stopped),
    stop() {
      stopped = true;
      mark = null;
      loop.stop();
      comeBack.stop();
    },
  };
}

/** The rejoin over the app's own entry attempt. */
export function appRejoin(client: ApolloClient, subjectId: string, names: () => Names, p: Omit<RejoinPorts, 'enter'>): Rejoin {
  return createRejoin({
    ...p,
    enter: (signal) => enterOnce(abortableEnterDeps(client, signal), subjectId, { switchDevice: false, lobbyIfNeeded: false }, names()),
  });
}

export interface StoreRejoinHooks {
  view(): ClassView | null;
  onJoined?(): void;
  beforeNotice?(kind: 'ended' | 'lost'): void;
}

/** The rejoin's answers as store writes for one subject. */
export function storeRejoinPorts(subjectId: string, o: StoreRejoinHooks): Omit<RejoinPorts, 'enter'> {
  const lobby = () => useLobbyStore.getState();
  return {
    view: o.view,
    noticeShown: () => subjectId in lobby().notices,
    joined: (s) => {
      // Join first, then the notice goes: never a moment with neither.
      useRoomStore.getState().setJoin(subjectId, s.join);
      lobby().clearNotice(subjectId);
      o.onJoined?.();
    },
    blocked: (s) => {
      useRoomStore.getState().clearJoin(subjectId);
      lobby().setBlock(subjectId, s.block);
      lobby().clearNotice(subjectId);
      // The stay is over: the held board's socket closes and the record goes
      // (which ends the stay and its rejoin).
      const after = useAfterClass.getState();
      after.bySubject[subjectId]?.heldBoard?.stop();
      after.forget(subjectId);
    },
    notice: (kind) => {
      // What the page needs (the held board, the strokes lost) is noted before it shows.
      o.beforeNotice?.(kind);
      lobby().setNotice(subjectId, { kind, home: true });
    },
  };
}

/**
 * The rejoin of one subject over the stores only: it outlives the class
 * screen (the "lost" page asks with it), so its answers never touch the
 * screen's own controller. `onJoined` may report the view again.
 */
export function storeRejoin(client: ApolloClient, subjectId: string, names: () => Names, o: StoreRejoinHooks): Rejoin {
  return appRejoin(client, subjectId, names, storeRejoinPorts(subjectId, o));
}
