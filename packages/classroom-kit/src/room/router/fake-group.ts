// A scripted world for the router: reads and joins that resolve only when the
// test says so, and timers that only move when the test says so.

import type { GroupCast, MyGroupView, RoomRef } from '../groups/types';
import { GroupRouter } from './router';

import { FakeTime, flush } from '../../logic/fake-time';

export { FakeTime, flush };

interface Pending<T> {
  resolve(v: T): void;
  reject(e: unknown): void;
}

export function myOf(over: Partial<MyGroupView> = {}): MyGroupView {
  return {
    activityId: 'a1', version: 1, status: 'RUNNING', group: null, task: null, taskVersion: 0, attachPageId: null, attachTitle: null,
    boardId: null, endsAt: null, returnAt: null, visitors: [], broadcasting: false, handUp: false, presentRequestedAt: null,
    presentedAt: null, presentingGroupId: null, serverNow: '2026-03-10T03:00:00.000Z', micLocked: false, micVersion: 0, chatLastSeq: 0,
    roomKind: 'MAIN', roomGroupId: null, method: 'AUTO', durationMinutes: null, questions: [], submitRequired: false, allowReturn: true,
    attachments: [], nextTask: null, entered: null, inviteKind: null, invitedAt: null, atMainSince: null, chooseCap: null,
    chooseGroups: [], submittedAt: null, submittedBy: null, submissionAssetId: null, submissionUrl: null, tasks: [], declinedAt: null,
    groupChatBlocked: false, ...over,
  };
}

/** The student's read while in group `g` (or at main with null). */
export function inGroup(version: number, g: string | null, over: Partial<MyGroupView> = {}): MyGroupView {
  return myOf({
    version,
    group: g ? { id: g, idx: 1, name: `Nhóm ${g}`, members: [], leaderId: null } : null,
    roomKind: g ? 'GROUP' : 'MAIN',
    roomGroupId: g,
    ...over,
  });
}

export function fakeRouter(opts: { random?: () => number; spreadMs?: number; start?: RoomRef; casts?: GroupCast[] } = {}) {
  const time = new FakeTime();
  const reads: Pending<MyGroupView | null>[] = [];
  const joins: Pending<RoomRef>[] = [];
  const saved: GroupCast[][] = [];
  let maxReads = 0;
  let maxJoins = 0;
  let readCount = 0;
  let joinCount = 0;
  const router = new GroupRouter(
    {
      fetchMyGroup: () =>
        new Promise((resolve, reject) => {
          readCount += 1;
          const p: Pending<MyGroupView | null> = {
            resolve: (v) => { reads.splice(reads.indexOf(p), 1); resolve(v); },
            reject: (e) => { reads.splice(reads.indexOf(p), 1); reject(e); },
          };
          reads.push(p);
          maxReads = Math.max(maxReads, reads.length);
        }),
      join: () =>
        new Promise((resolve, reject) => {
          joinCount += 1;
          const p: Pending<RoomRef> = {
            resolve: (v) => { joins.splice(joins.indexOf(p), 1); resolve(v); },
            reject: (e) => { joins.splice(joins.indexOf(p), 1); reject(e); },
          };
          joins.push(p);
          maxJoins = Math.max(maxJoins, joins.length);
        }),
      castStore: { load: () => opts.casts ?? [], save: (c) => void saved.push(c) },
      spreadMs: opts.spreadMs ?? 0,
      random: opts.random ?? (() => 0.5),
      timers: time,
      monotonic: () => time.now,
    },
    opts.start,
  );
  return {
    router,
    time,
    reads,
    joins,
    saved,
    get maxReads() { return maxReads; },
    get maxJoins() { return maxJoins; },
    get readCount() { return readCount; },
    get joinCount() { return joinCount; },
    async answerRead(v: MyGroupView | null) {
      reads[0]!.resolve(v);
      await flush();
    },
    async failRead() {
      reads[0]!.reject(new Error('network'));
      await flush();
    },
    async answerJoin(room: RoomRef) {
      joins[0]!.resolve(room);
      await flush();
    },
    async failJoin() {
      joins[0]!.reject(new Error('no room'));
      await flush();
    },
  };
}

export const G = (id: string): RoomRef => ({ kind: 'GROUP', groupId: id });
