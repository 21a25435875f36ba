// The in-class controller without React: its paced re-readers (one read in
// flight each), the reads a rejoin owes, the resync and offline poll, the
// safety poll and the class view reported to the school. The screen's hook
// feeds it the room's state and realtime messages.

import {
  globalTimers,
  HANDS_DEBOUNCE_MS,
  pacedRefetch,
  RT_SPREAD_MS,
  type Pacer,
  type PacerTimers,
} from '@moravine/classroom-kit/logic/rt-pacing';
import { classViewOf as kitClassViewOf, type ClassView as StudentView } from '@moravine/classroom-kit/logic/workspace';
import type { ClassView } from '../generated/gql/graphql';
import type { RtMessage } from '../lib/rt';
import { dispatchRoomMessage, type RoomDispatchTarget, type RoomRead, type SpeakEvent, type StarEvent } from './room-dispatch';

export type { ClassView as StudentView } from '@moravine/classroom-kit/logic/workspace';
export type { ClassView } from '../generated/gql/graphql';

/** The view reported to the school: the kit's rule, in the schema's type. */
export const classViewOf = (view: StudentView): ClassView => kitClassViewOf(view) as ClassView;

/** Rows of the dispatch table whose screens are built elsewhere, and the notices. */
export interface RoomEvents {
  ended(): void;
  switched(deviceLabel: string | undefined): void;
  removed(): void;
  sessionLost(reason: 'SESSION_ENDED'): void;
  micMuted(at: number): void;
  speak(e: SpeakEvent): void;
  reaction(from: string, emoji: string): void;
  star(e: StarEvent): void;
  quickCheck(m: RtMessage): void;
  group(m: RtMessage): void;
  refreshGroups(): void;
  share(m: RtMessage): void;
  chat(m: RtMessage, to: 'class' | 'group' | 'both'): void;
  admitted(entryId: string): void;
}

export interface RoomControllerDeps {
  viewerId(): string;
  /** Each read fails quietly: the next notice, poll or reconnection reads again. */
  reads: Record<RoomRead, () => Promise<unknown>>;
  events: RoomEvents;
  reportView(sessionId: string, view: ClassView): Promise<unknown>;
  endsLinkSession(reason: string | undefined): boolean;
  /** The active speaking turn of the last hands read; undefined when not read yet. */
  activeTurnId(): string | null | undefined;
  timers?: PacerTimers;
  random?: () => number;
  now?: () => number;
}

export interface RoomState {
  sessionId: string | null;
  /** A join is stored. */
  joined: boolean;
  /** Joined and no notice shown. */
  inRoom: boolean;
  /** The media connection is being rejoined. */
  rejoining: boolean;
}

const ROOM_READS: ReadonlySet<RoomRead> = new Set(['board', 'hands', 'level', 'activities']);

export class RoomController {
  private readonly pacers: Record<RoomRead, Pacer>;
  private readonly timers: PacerTimers;
  private state: RoomState = { sessionId: null, joined: false, inRoom: false, rejoining: false };
  private owed = false;
  private invitedTurn: string | null = null;
  /** The invited turn to look for in the next hands answer (after a reconnection). */
  private turnToCheck: string | null = null;
  private view: StudentView | null = null;
  private lastSent: { sessionId: string; view: ClassView } | null = null;
  private pollMs = 0;
  private pollTimer: unknown = null;
  private disposed = false;

  constructor(private readonly deps: RoomControllerDeps) {
    this.timers = deps.timers ?? globalTimers;
    const opts = { timers: this.timers, random: deps.random ?? Math.random, maxMs: RT_SPREAD_MS };
    const paced = (read: RoomRead, debounceMs = 0) => pacedRefetch(() => this.deps.reads[read](), { ...opts, debounceMs });
    this.pacers = {
      session: paced('session'),
      board: paced('board'),
      hands: pacedRefetch(() => this.readHandsAndTurn(), { ...opts, debounceMs: HANDS_DEBOUNCE_MS }),
      level: paced('level'),
      activities: paced('activities'),
    };
  }

  get roomReadsAllowed(): boolean {
    return this.state.inRoom && !this.state.rejoining;
  }

  /** The room's state; reads owed while rejoining are done once it is back. */
  setState(next: RoomState): void {
    const wasAllowed = this.roomReadsAllowed;
    const entered = next.inRoom && (!this.state.inRoom || next.sessionId !== this.state.sessionId);
    const rejoined = this.state.rejoining && !next.rejoining && next.inRoom && !entered;
    this.state = next;
    if (entered) {
      // The cached copies date from before the class (an old microphone state).
      this.pacers.session();
      if (this.roomReadsAllowed) for (const r of ['board', 'hands', 'level'] as const) this.pacers[r]();
    }
    if (!wasAllowed && this.roomReadsAllowed && this.owed && !entered) {
      this.owed = false;
      this.roomParts();
      // An activity notice heard while rejoining is owed too: the activities'
      // own re-read follows the network coming back, which may be long before.
      this.pacers.activities();
      this.sendView(true);
    } else if (rejoined) {
      // Back with a new token: the school hears the view again (it keeps the seat by it).
      this.sendView(true);
    } else if (entered) {
      this.owed = false;
      this.sendView(false);
    }
    this.armPoll();
  }

  dispatch(m: RtMessage): void {
    if (this.disposed) return;
    dispatchRoomMessage(m, this.target);
  }

  /** Once after the channel is back (spread by the channel over 0 to 2 s). */
  resync(): void {
    if (this.disposed) return;
    this.pacers.session();
    if (!this.roomReadsAllowed) {
      if (this.state.inRoom) this.owed = true;
      return;
    }
    this.roomParts();
    this.pacers.activities();
    this.sendView(true);
  }

  /** Every 10 s while the channel is down: the only road to a new board behind a proxy that blocks sockets. */
  offlinePoll(): void {
    if (this.disposed) return;
    this.pacers.session();
    if (this.roomReadsAllowed) this.pacers.board();
  }

  /** The session (and, in room, the board) every `ms`; 0 stops (channel down, page hidden). */
  setSafetyPoll(ms: number): void {
    if (ms === this.pollMs) return;
    this.pollMs = ms;
    this.armPoll(true);
  }

  /** The view the student looks at; reported when it changes, only remembered while rejoining. */
  setView(view: StudentView): void {
    this.view = view;
    this.sendView(false);
  }

  /** The board of the class stopped while no notice shows: the end of the session may come later on the channel. */
  boardClosed(): void {
    if (this.state.inRoom) this.pacers.session();
  }

  /** A user action changed the hands: re-read now. */
  readHands(): void {
    this.read('hands', 'now');
  }

  dispose(): void {
    this.disposed = true;
    for (const p of Object.values(this.pacers)) p.cancel();
    this.clearPoll();
  }

  private read(what: RoomRead, how: 'now' | 'soon' | number): void {
    if (this.disposed) return;
    if (ROOM_READS.has(what) && !this.roomReadsAllowed) {
      if (this.state.inRoom) this.owed = true;
      return;
    }
    const p = this.pacers[what];
    if (how === 'now') p();
    else if (how === 'soon') p.soon();
    else p.within(how);
  }

  /** After a reconnection, or owed from a rejoin. */
  private roomParts(): void {
    this.pacers.board();
    this.deps.events.refreshGroups();
    this.pacers.level();
    this.pacers.hands.cancel();
    // A `speak.ended` missed while away: judged by the answer of this read, not the one before it.
    this.turnToCheck = this.invitedTurn;
    this.pacers.hands();
  }

  private readHandsAndTurn(): Promise<unknown> {
    const check = this.turnToCheck;
    this.turnToCheck = null;
    return this.deps.reads.hands().then(
      (answer) => {
        const active = this.deps.activeTurnId();
        // An invitation that came meanwhile is newer than the answer.
        if (check && this.invitedTurn === check && active !== undefined && active !== check) {
          this.invitedTurn = null;
          this.deps.events.speak({ kind: 'ended', turnId: check });
        }
        return answer;
      },
      (e: unknown) => {
        if (check && this.turnToCheck === null && this.invitedTurn === check) this.turnToCheck = check;
        throw e;
      },
    );
  }

  private sendView(again: boolean): void {
    const id = this.state.sessionId;
    if (!id || !this.view || !this.state.inRoom || this.state.rejoining) return;
    const view = classViewOf(this.view);
    if (!again && this.lastSent?.sessionId === id && this.lastSent.view === view) return;
    this.lastSent = { sessionId: id, view };
    void this.deps.reportView(id, view).catch(() => undefined);
  }

  private armPoll(restart = false): void {
    const want = this.pollMs > 0 && this.state.joined && !this.disposed;
    if (!want) return this.clearPoll();
    if (this.pollTimer !== null && !restart) return;
    this.clearPoll();
    this.pollTimer = this.timers.setTimeout(() => {
      this.pollTimer = null;
      this.pacers.session();
      if (this.roomReadsAllowed) this.pacers.board();
      this.armPoll();
    }, this.pollMs);
  }

  private clearPoll(): void {
    if (this.pollTimer !== null) this.timers.clearTimeout(this.pollTimer);
    this.pollTimer = null;
  }

  private readonly target: RoomDispatchTarget = (() => {
    const self = this;
    const ev = () => self.deps.events;
    return {
      get joined() {
        return self.state.joined;
      },
      get viewerId() {
        return self.deps.viewerId();
      },
      endsLinkSession: (r) => self.deps.endsLinkSession(r),
      soon: (r) => self.read(r, 'soon'),
      within: (r, ms) => self.read(r, ms),
      now: (r) => self.read(r, 'now'),
      ended: () => ev().ended(),
      switched: (l) => ev().switched(l),
      removed: () => ev().removed(),
      sessionLost: (r) => ev().sessionLost(r),
      micMuted: () => ev().micMuted((self.deps.now ?? Date.now)()),
      speak: (e) => {
        if (e.kind === 'invited') self.invitedTurn = e.turnId;
        else if (self.invitedTurn === e.turnId) self.invitedTurn = null;
        ev().speak(e);
      },
      reaction: (f, e) => ev().reaction(f, e),
      star: (e) => ev().star(e),
      quickCheck: (m) => ev().quickCheck(m),
      group: (m) => ev().group(m),
      share: (m) => ev().share(m),
      chat: (m, to) => ev().chat(m, to),
      admitted: (id) => ev().admitted(id),
    };
  })();
}
