// The group router: owns the student's group state, follows the group
// messages and moves the class's media between the main room and the group
// room. The server decides the room at every token; the device only compares
// the room it is in with the room the server says it will give.

import { jitteredMs, spreadDelayMs } from '../../logic/rt-pacing';
import { CAST_KEEP, GROUP_RETRY_S, HOLD_REREAD_MAX, HOLD_REREAD_MS } from '../groups/constants';
import type { GroupRt } from '../groups/rt';
import { groupRemainS } from '../groups/timing';
import { MAIN_ROOM, sameRoom, targetRoomOf, type MyGroupView, type RoomRef } from '../groups/types';
import { groupPhaseOf } from './phase';
import type { GroupRouterDeps, GroupRouterState } from './types';

type Listener = () => void;

/** Delay before the next join after `failures` failed ones: 2, 4, then 8 s, jittered. */
export function groupRetryMs(failures: number, r: number): number {
  const s = GROUP_RETRY_S[Math.min(Math.max(failures, 1), GROUP_RETRY_S.length) - 1]!;
  return jitteredMs(s * 1000, r);
}

export class GroupRouter {
  private s: GroupRouterState;
  private readonly listeners = new Set<Listener>();
  private stopped = false;
  private reading: Promise<void> | null = null;
  private again = false;
  private spreadTimer: unknown = null;
  private joining = false;
  private retryTimer: unknown = null;
  /** No new join until a read newer than this version arrives. */
  private held: number | null = null;
  private holdTimer: unknown = null;
  private holdReads = 0;

  constructor(private readonly d: GroupRouterDeps, start: RoomRef = MAIN_ROOM) {
    this.s = {
      my: null, myAt: 0, applied: 0, current: start, target: MAIN_ROOM, roomUp: false, phase: 'none', failures: 0,
      loaded: false, taskSeq: 0, receiving: false, broadcasting: false, presenting: null, casts: [],
    };
  }

  getState = (): GroupRouterState => this.s;

  subscribe = (fn: Listener): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  private set(patch: Partial<GroupRouterState>): void {
    const next = { ...this.s, ...patch };
    next.phase = groupPhaseOf(next);
    this.s = next;
    for (const fn of [...this.listeners]) fn();
  }

  // ---- time ----

  elapsedMs(now: number): number {
    return Math.max(0, now - this.s.myAt);
  }

  remainS(now: number): number | null {
    const my = this.s.my;
    return my ? groupRemainS(my.endsAt, my.serverNow, this.elapsedMs(now)) : null;
  }

  returnRemainS(now: number): number | null {
    const my = this.s.my;
    if (!my || my.status !== 'RUNNING') return null;
    return groupRemainS(my.returnAt, my.serverNow, this.elapsedMs(now));
  }

  // ---- life ----

  start(): void {
    if (this.stopped) return;
    let casts = this.s.casts;
    try {
      casts = this.d.castStore.load().slice(-CAST_KEEP);
    } catch {
      // storage unavailable: notes live in memory only
    }
    this.set({ casts });
    void this.refresh();
  }

  stop(): void {
    this.stopped = true;
    this.clear('retryTimer');
    this.clear('spreadTimer');
    this.clear('holdTimer');
    this.listeners.clear();
  }

  private clear(k: 'retryTimer' | 'spreadTimer' | 'holdTimer'): void {
    if (this[k] !== null) this.d.timers.clearTimeout(this[k]);
    this[k] = null;
  }

  // ---- reading ----

  /** One read at a time; a call while one runs makes it read once more. */
  refresh = (): Promise<void> => {
    if (this.stopped) return Promise.resolve();
    if (this.reading) {
      this.again = true;
      return this.reading;
    }
    this.reading = this.readLoop().finally(() => {
      this.reading = null;
    });
    return this.reading;
  };

  private async readLoop(): Promise<void> {
    do {
      this.again = false;
      let read: MyGroupView | null;
      try {
        read = await this.d.fetchMyGroup();
      } catch {
        if (this.stopped) return;
        if (this.s.receiving) this.set({ receiving: false });
        continue;
      }
      if (this.stopped) return;
      this.apply(read);
    } while (this.again && !this.stopped);
  }

  /** A re-read caused by a class-wide message, spread over the class. */
  private refreshSoon(): void {
    if (this.stopped || this.spreadTimer !== null) return;
    const ms = spreadDelayMs(this.d.spreadMs, this.d.random());
    if (ms <= 0) {
      void this.refresh();
      return;
    }
    this.spreadTimer = this.d.timers.setTimeout(() => {
      this.spreadTimer = null;
      void this.refresh();
    }, ms);
  }

  /** Applies a read, also the answer of the student's own commands. */
  applyMy = (read: MyGroupView | null): void => {
    if (!this.stopped) this.apply(read);
  };

  private apply(read: MyGroupView | null): void {
    const s = this.s;
    if (read && read.version < s.applied) {
      this.set({ loaded: true, receiving: false });
      this.evaluate();
      return;
    }
    const prev = s.my;
    const applied = read ? read.version : s.applied;
    if (this.held !== null && applied > this.held) this.release();
    let taskSeq = s.taskSeq;
    if (
      prev && read && prev.status === 'RUNNING' && read.status === 'RUNNING' && prev.activityId === read.activityId &&
      prev.group && read.group && prev.group.id === read.group.id && read.taskVersion > prev.taskVersion
    ) taskSeq += 1;
    let casts = s.casts;
    if (read?.status !== 'RUNNING' && casts.length > 0) {
      casts = [];
      this.saveCasts(casts);
    }
    this.set({
      my: read, myAt: this.d.monotonic(), applied, target: targetRoomOf(read), loaded: true, receiving: false,
      broadcasting: read?.broadcasting ?? false, presenting: presentingOf(read, s.presenting), taskSeq, casts,
    });
    this.evaluate();
  }

  private release(): void {
    this.held = null;
    this.holdReads = 0;
    this.clear('holdTimer');
  }

  // ---- rooms ----

  private evaluate(): void {
    const s = this.s;
    if (this.stopped || this.joining || this.retryTimer !== null || !s.loaded) return;
    if (sameRoom(s.current, s.target)) {
      if (this.held !== null) this.release();
      return;
    }
    if (this.held !== null && s.applied <= this.held) return;
    void this.doJoin();
  }

  private async doJoin(): Promise<void> {
    if (this.stopped || this.joining) return;
    this.joining = true;
    const base = this.s.applied;
    let room: RoomRef;
    try {
      room = await this.d.join();
    } catch {
      this.joining = false;
      if (!this.stopped) this.failed();
      return;
    }
    this.joining = false;
    if (this.stopped) return;
    if (!sameRoom(room, this.s.current)) this.set({ current: room, roomUp: false });
    if (sameRoom(room, this.s.target) || this.s.applied > base) {
      this.evaluate();
      return;
    }
    // The token was issued for a room the latest read disagrees with and no
    // newer read came in: stay, and wait for a read newer than base.
    this.hold(base);
    void this.refresh();
  }

  /** Holds for a newer read, re-reading now and then; gives up into a retry. */
  private hold(base: number): void {
    this.held = base;
    this.holdReads = 0;
    this.clear('holdTimer');
    const tick = () => {
      this.holdTimer = null;
      if (this.stopped || this.held === null) return;
      if (this.holdReads >= HOLD_REREAD_MAX) {
        this.release();
        this.failed();
        return;
      }
      this.holdReads += 1;
      void this.refresh();
      this.holdTimer = this.d.timers.setTimeout(tick, HOLD_REREAD_MS);
    };
    this.holdTimer = this.d.timers.setTimeout(tick, HOLD_REREAD_MS);
  }

  private failed(): void {
    const failures = this.s.failures + 1;
    this.set({ failures, roomUp: false });
    this.clear('retryTimer');
    this.retryTimer = this.d.timers.setTimeout(() => {
      this.retryTimer = null;
      if (this.stopped) return;
      void this.refresh();
      const s = this.s;
      if (s.target.kind === 'GROUP' || !sameRoom(s.current, s.target)) {
        if (this.held !== null) this.release();
        void this.doJoin();
      }
    }, groupRetryMs(failures, this.d.random()));
  }

  // ---- media feedback ----

  setCurrent = (room: RoomRef): void => {
    if (this.stopped) return;
    if (!sameRoom(room, this.s.current)) this.set({ current: room, roomUp: false });
    this.evaluate();
  };

  setRoomUp = (up: boolean): void => {
    if (this.stopped) return;
    const s = this.s;
    const failures = up && sameRoom(s.current, s.target) ? 0 : s.failures;
    if (up !== s.roomUp || failures !== s.failures) this.set({ roomUp: up, failures });
  };

  /** The media connection failed: a failure only for a group target with no join running. */
  roomFailed = (): void => {
    if (this.stopped || this.joining || this.retryTimer !== null || this.s.target.kind !== 'GROUP') return;
    this.failed();
  };

  /** The media server dropped the room or the student: read and join at once. */
  rejoinNow = (): void => {
    if (this.stopped) return;
    this.clear('retryTimer');
    this.set({ roomUp: false });
    void this.refresh();
    if (this.held !== null) this.release();
    void this.doJoin();
  };

  /** The session's groups version; catches up on a message lost while reconnecting. */
  onSessionVersion = (v: number | null | undefined): void => {
    if (typeof v === 'number' && v > this.s.applied) void this.refresh();
  };

  // ---- messages ----

  onRt = (m: GroupRt): void => {
    if (this.stopped) return;
    const my = this.s.my;
    const mine = (groupId: string) => !!my?.group && my.group.id === groupId;
    switch (m.type) {
      case 'groups.changed':
        if (m.groupsVersion > this.s.applied) this.refreshSoon();
        return;
      case 'group.task.changed':
        if (my && mine(m.groupId) && m.taskVersion > my.taskVersion) {
          this.set({ receiving: true });
          this.refreshSoon();
        }
        return;
      case 'group.mic.changed':
        if (my && mine(m.groupId) && m.micVersion > my.micVersion) this.set({ my: { ...my, micLocked: m.locked, micVersion: m.micVersion } });
        return;
      case 'group.hands.changed':
      case 'group.submitted':
        if (mine(m.groupId)) this.refreshSoon();
        return;
      case 'group.present.changed': {
        const cur = this.s.presenting;
        if (m.presenting) {
          const name = m.body ?? (mine(m.groupId) ? my!.group!.name : cur?.groupId === m.groupId ? cur.name : '');
          this.set({ presenting: { groupId: m.groupId, name } });
        } else if (cur?.groupId === m.groupId && !m.requested) this.set({ presenting: null });
        if (mine(m.groupId) || m.presenting) this.refreshSoon();
        return;
      }
      case 'group.broadcast.changed':
        this.set({ broadcasting: m.on });
        return;
      case 'group.broadcast.posted': {
        if (this.s.casts.some((c) => c.id === m.messageId)) return;
        const casts = [...this.s.casts, { id: m.messageId, body: m.body, at: m.at ?? 0 }].slice(-CAST_KEEP);
        this.saveCasts(casts);
        this.set({ casts });
        return;
      }
      case 'group.visit.changed':
        if (my && mine(m.groupId)) {
          this.set({ my: { ...my, visitors: m.visitors.map((v) => ({ id: v.accountId, fullName: '', mode: v.mode })) } });
          this.refreshSoon();
        }
        return;
      case 'group.invite':
        void this.refresh();
        return;
      case 'chat.posted':
        return;
    }
  };

  private saveCasts(casts: GroupRouterState['casts']): void {
    try {
      this.d.castStore.save(casts);
    } catch {
      // storage unavailable
    }
  }
}

function presentingOf(read: MyGroupView | null, prev: GroupRouterState['presenting']): GroupRouterState['presenting'] {
  const id = read?.presentingGroupId;
  if (!id) return null;
  if (prev?.groupId === id && prev.name) return { groupId: id, name: prev.name };
  if (read.group?.id === id) return { groupId: id, name: read.group.name };
  return { groupId: id, name: '' };
}
