import type { Timers } from '../../logic/reconnect';
import type { GroupCast, MyGroupView, RoomRef } from '../groups/types';
import type { GroupPhase } from './phase';

export interface GroupRouterState {
  my: MyGroupView | null;
  /** Monotonic ms at which `my` was applied. */
  myAt: number;
  /** Version of the applied read; 0 = none. */
  applied: number;
  /** Room of the token in use. */
  current: RoomRef;
  target: RoomRef;
  /** The media layer is connected to `current`. */
  roomUp: boolean;
  phase: GroupPhase;
  /** Consecutive failed joins. */
  failures: number;
  loaded: boolean;
  /** Counts task changes of the student's running group. */
  taskSeq: number;
  /** A task change is being read. */
  receiving: boolean;
  broadcasting: boolean;
  presenting: { groupId: string; name: string } | null;
  /** Teacher notes to all groups, oldest first. */
  casts: GroupCast[];
}

export interface CastStore {
  load(): GroupCast[];
  save(casts: GroupCast[]): void;
}

export interface GroupRouterDeps {
  /** Throws on failure. */
  fetchMyGroup(): Promise<MyGroupView | null>;
  /** A new join; answers the room of the new token, throws when no room was got. */
  join(): Promise<RoomRef>;
  castStore: CastStore;
  /** Upper bound of the random delay of class-wide re-reads (ms). */
  spreadMs: number;
  /** 0 ≤ r < 1. */
  random(): number;
  timers: Timers;
  /** Monotonic ms. */
  monotonic(): number;
}
