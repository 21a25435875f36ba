import { describe, expect, it } from 'vitest';
import { groupRtOf, type GroupRt } from '../groups/rt';
import { MAIN_ROOM, sameRoom, type RoomRef } from '../groups/types';
import { fakeRouter, flush, G, inGroup } from './fake-group';
import { groupPhaseOf } from './phase';
import { seededRandom } from '../../logic/seeded-random';
import { groupRetryMs } from './router';

const rt = (m: Record<string, unknown>): GroupRt => groupRtOf({ session_id: 's1', ...m })!;
const changed = (v: number) => rt({ type: 'groups.changed', activity_id: 'a1', status: 'RUNNING', groups_version: v });

describe('GroupRouter over scripted orderings', () => {
  // A small school server: the teacher moves the student between rooms; the
  // token issue may lag behind the reads for a while; messages arrive late,
  // out of order or not at all; reads and joins fail now and then.
  const SEEDS = Array.from({ length: 60 }, (_, i) => i + 1);
  it.each(SEEDS)('seed %i: the target room wins and one read, one join at most are in flight', async (seed) => {
    const rnd = seededRandom(seed);
    const pick = <T,>(xs: readonly T[]): T => xs[Math.floor(rnd() * xs.length)]!;
    const ROOMS: readonly (string | null)[] = [null, 'g1', 'g2'];
    const f = fakeRouter({ random: rnd, spreadMs: 500 });
    const server = { version: 1, group: null as string | null, token: MAIN_ROOM as RoomRef };
    const roomOf = (g: string | null): RoomRef => (g ? G(g) : MAIN_ROOM);
    const read = () => inGroup(server.version, server.group);
    const inbox: GroupRt[] = [];
    f.router.start();

    for (let step = 0; step < 80; step++) {
      const what = pick(['move', 'sync', 'deliver', 'drop', 'read', 'read', 'failRead', 'join', 'join', 'failJoin', 'tick', 'up', 'mediaFail'] as const);
      switch (what) {
        case 'move':
          server.version += 1;
          server.group = pick(ROOMS);
          if (rnd() < 0.5) server.token = roomOf(server.group);
          inbox.push(changed(server.version));
          break;
        case 'sync':
          server.token = roomOf(server.group);
          break;
        case 'deliver':
        case 'drop':
          if (inbox.length > 0) {
            const m = inbox.splice(Math.floor(rnd() * inbox.length), 1)[0]!;
            if (what === 'deliver') f.router.onRt(m);
          }
          break;
        case 'read':
          if (f.reads.length > 0) await f.answerRead(read());
          break;
        case 'failRead':
          if (f.reads.length > 0) await f.failRead();
          break;
        case 'join':
          if (f.joins.length > 0) await f.answerJoin(server.token);
          break;
        case 'failJoin':
          if (f.joins.length > 0) await f.failJoin();
          break;
        case 'tick':
          await f.time.next();
          break;
        case 'up':
          f.router.setRoomUp(true);
          break;
        case 'mediaFail':
          f.router.setRoomUp(false);
          f.router.roomFailed();
          break;
      }
      await flush();
      expect(f.reads.length).toBeLessThanOrEqual(1);
      expect(f.joins.length).toBeLessThanOrEqual(1);
    }

    // The servers agree again, the session read tells the latest version, and
    // everything pending is answered.
    server.token = roomOf(server.group);
    for (const m of inbox.splice(0)) f.router.onRt(m);
    f.router.onSessionVersion(server.version);
    for (let i = 0; i < 400; i++) {
      await flush();
      if (f.reads.length > 0) await f.answerRead(read());
      else if (f.joins.length > 0) await f.answerJoin(server.token);
      else if (!(await f.time.next())) break;
      expect(f.reads.length).toBeLessThanOrEqual(1);
      expect(f.joins.length).toBeLessThanOrEqual(1);
    }
    const s = f.router.getState();
    expect(f.reads.length + f.joins.length).toBe(0);
    expect(s.applied).toBe(server.version);
    expect(sameRoom(s.target, roomOf(server.group))).toBe(true);
    expect(sameRoom(s.current, s.target)).toBe(true);
    expect(f.maxReads).toBeLessThanOrEqual(1);
    expect(f.maxJoins).toBeLessThanOrEqual(1);
    f.router.stop();
  });
});

describe('GroupRouter reads', () => {
  it('merges calls during a read into one more read', async () => {
    const f = fakeRouter();
    f.router.start();
    const a = f.router.refresh();
    const b = f.router.refresh();
    expect(a).toBe(b);
    expect(f.readCount).toBe(1);
    await f.answerRead(inGroup(1, null));
    expect(f.readCount).toBe(2);
    await f.answerRead(inGroup(1, null));
    expect(f.readCount).toBe(2);
  });

  it('spreads a class-wide re-read and merges messages during the wait', async () => {
    const f = fakeRouter({ spreadMs: 500, random: () => 0.5 });
    f.router.start();
    await f.answerRead(inGroup(1, null));
    f.router.onRt(changed(2));
    f.router.onRt(changed(3));
    expect(f.time.pending()).toEqual([250]);
    expect(f.readCount).toBe(1);
    await f.time.advance(250);
    expect(f.readCount).toBe(2);
  });

  it.each([
    ['not above the applied version', 3, 1],
    ['above the applied version', 4, 2],
  ])('a groups.changed %s', async (_n, v, reads) => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(3, null));
    f.router.onRt(changed(v));
    await flush();
    expect(f.readCount).toBe(reads);
  });

  it('ignores an older read but still counts as loaded', async () => {
    const f = fakeRouter();
    f.router.start();
    f.router.applyMy(inGroup(5, 'g1'));
    await f.answerRead(inGroup(4, null));
    expect(f.router.getState().applied).toBe(5);
    expect(f.router.getState().my?.group?.id).toBe('g1');
  });

  it('counts task changes of the same running group', async () => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(1, 'g1', { taskVersion: 1 }));
    f.router.applyMy(inGroup(2, 'g1', { taskVersion: 2 }));
    f.router.applyMy(inGroup(3, 'g2', { taskVersion: 3 }));
    expect(f.router.getState().taskSeq).toBe(1);
  });
});

describe('GroupRouter rooms', () => {
  it('joins again after a failed join when a read of the same version comes', async () => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(2, 'g1'));
    expect(f.joinCount).toBe(1);
    await f.failJoin();
    await f.time.advance(groupRetryMs(1, 0.5));
    expect(f.joinCount).toBe(2);
    await f.answerJoin(G('g1'));
    expect(f.router.getState().current).toEqual(G('g1'));
  });

  it('holds on a main-room token for a group read and joins only after a newer read', async () => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(2, 'g1'));
    await f.answerJoin(MAIN_ROOM);
    expect(f.readCount).toBe(2);
    await f.answerRead(inGroup(2, 'g1'));
    expect(f.joinCount).toBe(1);
    f.router.applyMy(inGroup(3, 'g1'));
    expect(f.joinCount).toBe(2);
    await f.answerJoin(G('g1'));
    f.router.setRoomUp(true);
    expect(f.router.getState().phase).toBe('group');
  });

  it('re-reads every 5 s while holding and, after six re-reads without news, retries the join', async () => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(2, 'g1'));
    await f.answerJoin(MAIN_ROOM);
    await f.answerRead(inGroup(2, 'g1'));
    for (let i = 1; i <= 6; i++) {
      await f.time.advance(5_000);
      expect(f.readCount).toBe(2 + i);
      await f.answerRead(inGroup(2, 'g1'));
      expect(f.joinCount).toBe(1);
    }
    await f.time.advance(5_000);
    expect(f.router.getState().phase).toBe('retrying');
    await f.time.advance(groupRetryMs(1, 0.5));
    expect(f.joinCount).toBe(2);
  });

  it('waits 2, 4, 8 and 8 s after failed joins', async () => {
    const f = fakeRouter({ random: () => 0.5 });
    f.router.start();
    await f.answerRead(inGroup(2, 'g1'));
    const waits: number[] = [];
    for (let i = 0; i < 4; i++) {
      await f.failJoin();
      waits.push(...f.time.pending());
      await f.time.next();
      if (f.reads.length > 0) await f.answerRead(inGroup(2, 'g1'));
    }
    expect(waits).toEqual([2000, 4000, 8000, 8000]);
    expect(f.router.getState().failures).toBe(4);
    expect(f.router.getState().current).toEqual(MAIN_ROOM);
  });

  it.each([
    [1, 0, 1000],
    [1, 0.999, 2998],
    [2, 0, 2000],
    [3, 0.25, 6000],
    [7, 0.75, 10000],
  ])('retry after %i failures with random %f waits %i ms', (n, r, ms) => {
    expect(groupRetryMs(n, r)).toBe(ms);
  });

  it('counts a media failure only for a group target with no join running', async () => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(2, null));
    f.router.roomFailed();
    expect(f.router.getState().failures).toBe(0);
    f.router.applyMy(inGroup(3, 'g1'));
    f.router.roomFailed();
    expect(f.router.getState().failures).toBe(0);
    await f.answerJoin(G('g1'));
    f.router.setRoomUp(true);
    f.router.roomFailed();
    expect(f.router.getState()).toMatchObject({ failures: 1, phase: 'retrying', roomUp: false });
    await f.time.advance(groupRetryMs(1, 0.5));
    expect(f.joinCount).toBe(2);
    await f.answerJoin(G('g1'));
    f.router.setRoomUp(true);
    expect(f.router.getState()).toMatchObject({ failures: 0, phase: 'group' });
  });

  it('rejoins at once when the media server dropped the student', async () => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(2, 'g1'));
    await f.failJoin();
    f.router.rejoinNow();
    expect(f.time.pending()).toEqual([]);
    expect(f.joinCount).toBe(2);
    expect(f.readCount).toBe(2);
  });

  it('reads at once for a newer session groups version only', async () => {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(4, null));
    f.router.onSessionVersion(4);
    expect(f.readCount).toBe(1);
    f.router.onSessionVersion(5);
    expect(f.readCount).toBe(2);
  });

  it('ignores every input once stopped', async () => {
    const f = fakeRouter();
    f.router.start();
    f.router.stop();
    await f.answerRead(inGroup(2, 'g1'));
    f.router.onRt(changed(9));
    f.router.rejoinNow();
    expect(f.joinCount).toBe(0);
    expect(f.router.getState().loaded).toBe(false);
  });
});

describe('GroupRouter messages', () => {
  async function inG1() {
    const f = fakeRouter();
    f.router.start();
    await f.answerRead(inGroup(2, 'g1', { micVersion: 5, taskVersion: 2 }));
    await f.answerJoin(G('g1'));
    return f;
  }

  it.each([
    ['a lower version', 4, false],
    ['the same version', 5, false],
    ['a higher version', 6, true],
  ])('group.mic.changed with %s', async (_n, v, locked) => {
    const f = await inG1();
    f.router.onRt(rt({ type: 'group.mic.changed', group_id: 'g1', locked: true, mic_version: v }));
    expect(f.router.getState().my?.micLocked).toBe(locked);
  });

  it.each([
    ['group.task.changed', { group_id: 'g1', task_version: 3 }, 1],
    ['group.task.changed', { group_id: 'g1', task_version: 2 }, 0],
    ['group.task.changed', { group_id: 'g2', task_version: 9 }, 0],
    ['group.hands.changed', { group_id: 'g1', count: 2 }, 1],
    ['group.hands.changed', { group_id: 'g2', count: 2 }, 0],
    ['group.submitted', { group_id: 'g1' }, 1],
    ['group.present.changed', { group_id: 'g2', requested: true, presenting: false }, 0],
    ['group.present.changed', { group_id: 'g2', requested: false, presenting: true }, 1],
    ['group.invite', { group_id: 'g1', invite_kind: 'REOPEN' }, 1],
    ['chat.posted', { kind: 'GROUP', group_id: 'g1', seq: 4 }, 0],
  ])('%s %o reads %i more time(s)', async (type, fields, more) => {
    const f = await inG1();
    const before = f.readCount;
    f.router.onRt(rt({ type, ...fields }));
    await flush();
    expect(f.readCount - before).toBe(more);
  });

  it('sets the visitors at once and reads for their names', async () => {
    const f = await inG1();
    f.router.onRt(rt({ type: 'group.visit.changed', group_id: 'g1', visitors: [{ account_id: 't1', mode: 'open' }, { account_id: 't2', mode: 'x' }] }));
    expect(f.router.getState().my?.visitors).toEqual([{ id: 't1', fullName: '', mode: 'OPEN' }]);
    expect(f.reads.length).toBe(1);
  });

  it('keeps the presenting group name from the message across reads', async () => {
    const f = await inG1();
    f.router.onRt(rt({ type: 'group.present.changed', group_id: 'g3', requested: false, presenting: true, body: 'Nhóm Sao' }));
    expect(f.router.getState().presenting).toEqual({ groupId: 'g3', name: 'Nhóm Sao' });
    await f.answerRead(inGroup(3, 'g1', { presentingGroupId: 'g3' }));
    expect(f.router.getState().presenting).toEqual({ groupId: 'g3', name: 'Nhóm Sao' });
    f.router.onRt(rt({ type: 'group.present.changed', group_id: 'g3', requested: false, presenting: false }));
    expect(f.router.getState().presenting).toBeNull();
  });

  it('keeps the last three teacher notes, once each, and drops them when the activity stops', async () => {
    const f = await inG1();
    for (const id of ['n1', 'n2', 'n2', 'n3', 'n4']) f.router.onRt(rt({ type: 'group.broadcast.posted', message_id: id, body: `note ${id}`, at: 1 }));
    expect(f.router.getState().casts.map((c) => c.id)).toEqual(['n2', 'n3', 'n4']);
    expect(f.saved.at(-1)?.map((c) => c.id)).toEqual(['n2', 'n3', 'n4']);
    f.router.applyMy(inGroup(3, 'g1', { status: 'ENDED' }));
    expect(f.router.getState().casts).toEqual([]);
    expect(f.saved.at(-1)).toEqual([]);
  });

  it('loads the notes kept from before a reload', () => {
    const f = fakeRouter({ casts: [{ id: 'n1', body: 'Còn 2 phút', at: 5 }] });
    f.router.start();
    expect(f.router.getState().casts).toEqual([{ id: 'n1', body: 'Còn 2 phút', at: 5 }]);
  });
});

describe('groupPhaseOf', () => {
  const up = { current: G('g1'), roomUp: true, failures: 0 };
  it.each([
    ['no read', { my: null, target: MAIN_ROOM, ...up }, 'none'],
    ['draft', { my: inGroup(1, 'g1', { status: 'DRAFT' }), target: G('g1'), ...up }, 'none'],
    ['ended', { my: inGroup(1, 'g1', { status: 'ENDED' }), target: G('g1'), ...up }, 'ended'],
    ['running, main target, no group', { my: inGroup(1, null), target: MAIN_ROOM, ...up }, 'waiting'],
    ['running, main target, a group', { my: inGroup(1, 'g1'), target: MAIN_ROOM, ...up }, 'none'],
    ['in the group room', { my: inGroup(1, 'g1'), target: G('g1'), ...up }, 'group'],
    ['group room not up', { my: inGroup(1, 'g1'), target: G('g1'), ...up, roomUp: false }, 'joining'],
    ['another group room', { my: inGroup(1, 'g2'), target: G('g2'), ...up }, 'joining'],
    ['after a failure', { my: inGroup(1, 'g2'), target: G('g2'), ...up, failures: 1 }, 'retrying'],
  ] as const)('%s → %s', (_n, s, phase) => {
    expect(groupPhaseOf(s)).toBe(phase);
  });
});
