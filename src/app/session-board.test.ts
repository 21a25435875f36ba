import { describe, expect, it } from 'vitest';
import type { SyncHandlers } from '@moravine/classroom-kit/board/sync';
import { SessionBoard, type BoardRead } from './session-board';

class FakeSync {
  started = 0;
  stopped = 0;
  handlers: SyncHandlers = {};
  state = { hidden: false, showcase: null as unknown };
  private subs = new Set<() => void>();
  constructor(readonly id: string) {}
  start() {
    this.started++;
  }
  stop() {
    this.stopped++;
  }
  attach(h: SyncHandlers) {
    this.handlers = { ...this.handlers, ...h };
  }
  subscribe = (fn: () => void) => {
    this.subs.add(fn);
    return () => this.subs.delete(fn);
  };
  getState() {
    return this.state as never;
  }
  set(hidden: boolean, showcase: unknown = null) {
    this.state = { hidden, showcase };
    for (const f of this.subs) f();
  }
}

const board = (id: string, more: Partial<BoardRead> = {}): BoardRead => ({ id, sessionId: 'ses-1', visible: true, closedAt: null, pages: [{}, {}], ...more });

function rig() {
  const syncs: FakeSync[] = [];
  const told: string[] = [];
  const holder = new SessionBoard({
    createSync: (b) => {
      const s = new FakeSync(b.id);
      syncs.push(s);
      return s;
    },
    rememberBoardSession: (id, s) => told.push(`remember ${id}@${s}`),
    sessionLost: (r) => told.push(`lost ${r}`),
    closed: () => told.push('closed'),
  });
  const upd = (read: BoardRead | null | undefined, inRoom = true, holdForLost = false, readStamp?: number) => holder.update({ read, inRoom, holdForLost, readStamp });
  return { holder, syncs, told, upd, view: () => holder.current() };
}

describe('the session board', () => {
  it('opens one sync per board id, remembers its session, and a newer read of it rebuilds nothing', () => {
    const r = rig();
    r.upd(undefined);
    expect(r.view().ready).toBe(false);
    r.upd(board('b1'));
    r.upd(board('b1', { pages: [{}, {}, {}] }));
    expect(r.syncs.map((s) => [s.id, s.started, s.stopped])).toEqual([['b1', 1, 0]]);
    expect(r.view()).toMatchObject({ shown: true, ready: true });
    expect(r.view().board?.pages).toHaveLength(3);
    expect(r.told).toEqual(['remember b1@ses-1']);
  });

  it('another board id stops the old sync first', () => {
    const r = rig();
    r.upd(board('b1'));
    r.upd(board('b2'));
    expect(r.syncs.map((s) => [s.id, s.stopped])).toEqual([['b1', 1], ['b2', 0]]);
    expect(r.view().sync).toBe(r.syncs[1]);
  });

  it.each<[string, () => [BoardRead | null, boolean, boolean]]>([
    ['no board', () => [null, true, false]],
    ['a closed board', () => [board('b1', { closedAt: '2026-12-19T03:00:00Z' }), true, false]],
    ['leaving the room', () => [board('b1'), false, false]],
  ])('%s stops the sync', (_w, next) => {
    const r = rig();
    r.upd(board('b1'));
    r.upd(...next());
    expect(r.syncs[0]!.stopped).toBe(1);
    expect(r.view()).toMatchObject({ sync: null, shown: false, ready: true });
  });

  it('a read saying the open board closed counts as the board closing', () => {
    const r = rig();
    r.upd(board('b1'));
    r.upd(board('b1', { closedAt: '2026-12-19T03:00:00Z' }));
    r.upd(board('b1', { closedAt: '2026-12-19T03:00:00Z' }));
    expect(r.told).toEqual(['remember b1@ses-1', 'closed']);
  });

  it('the lost notice holds the board', () => {
    const r = rig();
    r.upd(board('b1'));
    r.upd(null, false, true);
    expect(r.syncs[0]!.stopped).toBe(0);
    r.upd(null, false, false);
    expect(r.syncs[0]!.stopped).toBe(1);
  });

  it('a final close stops the board; a signed-out close ends the session', () => {
    const r = rig();
    r.upd(board('b1'));
    r.syncs[0]!.handlers.onClosed?.(4404, 'gone');
    expect(r.syncs[0]!.stopped).toBe(1);
    expect(r.view().sync).toBeNull();
    r.upd(board('b2'));
    r.syncs[1]!.handlers.onClosed?.(4401, 'SESSION_EXPIRED');
    expect(r.told.slice(1)).toEqual(['closed', 'remember b2@ses-1', 'lost EXPIRED']);
  });

  it('counts each change from shown to hidden, by the read or by the sync, and keeps a showcase shown', () => {
    const r = rig();
    r.upd(board('b1'));
    r.syncs[0]!.set(true);
    expect(r.view()).toMatchObject({ shown: false, hiddenSeq: 1 });
    r.syncs[0]!.set(true);
    expect(r.view().hiddenSeq).toBe(1);
    r.syncs[0]!.set(false);
    r.upd(board('b1', { visible: false }));
    expect(r.view()).toMatchObject({ shown: false, hiddenSeq: 2 });
    r.upd(board('b1', { visible: true }));
    r.syncs[0]!.set(true, { boardId: 'w1' });
    expect(r.view()).toMatchObject({ shown: true, hiddenSeq: 2 });
  });

  it.each<[string, (r: ReturnType<typeof rig>) => void, boolean]>([
    [
      'a read that went out before a live hide and show answers "hidden" late: the live show stands',
      (r) => {
        const stamp = r.holder.liveMark();
        r.syncs[0]!.set(true);
        r.syncs[0]!.set(false);
        r.upd(board('b1', { visible: false }), true, false, stamp);
      },
      true,
    ],
    [
      'a read that went out before a live show answers "hidden" late: the live show stands',
      (r) => {
        r.syncs[0]!.set(true);
        const stamp = r.holder.liveMark();
        r.syncs[0]!.set(false);
        r.upd(board('b1', { visible: false }), true, false, stamp);
      },
      true,
    ],
    [
      'a read that went out before a live hide answers "shown" late: the live hide stands',
      (r) => {
        const stamp = r.holder.liveMark();
        r.syncs[0]!.set(true);
        r.upd(board('b1', { visible: true }), true, false, stamp);
      },
      false,
    ],
    [
      'a read that went out after the live show still counts',
      (r) => {
        r.syncs[0]!.set(true);
        r.syncs[0]!.set(false);
        const stamp = r.holder.liveMark();
        r.upd(board('b1', { visible: false }), true, false, stamp);
      },
      false,
    ],
  ])('%s', (_w, script, shown) => {
    const r = rig();
    r.upd(board('b1'));
    script(r);
    expect(r.view().shown).toBe(shown);
  });

  it('hands its sync over for the lost page: not stopped, and later reads, closes and leaving leave it alone', () => {
    const r = rig();
    r.upd(board('b1'));
    const held = r.holder.release();
    expect(held).toBe(r.syncs[0]);
    expect(r.view()).toMatchObject({ sync: null, shown: false });
    r.upd(board('b1', { closedAt: '2026-12-19T10:00:00Z' }));
    r.syncs[0]!.handlers.onClosed?.(4000, 'gone');
    r.upd(undefined, false);
    r.holder.dispose();
    expect(r.syncs[0]!.stopped).toBe(0);
    expect(r.told).toEqual(['remember b1@ses-1']);
    expect(r.holder.release()).toBeNull();
  });
});
