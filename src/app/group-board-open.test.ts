import { describe, expect, it, vi } from 'vitest';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import { drainingGroupBoards } from '@moravine/classroom-kit/room/drain';
import { openGroupBoard, type GroupBoardOpenDeps } from './group-board-open';

/** A sync that only records what is done to it; `pending` queued ops, closed by `close(code)`. */
function fakeSync(boardId: string, pending = 0) {
  let onClosed: ((code: number, reason: string) => void) | undefined;
  let status = 'idle';
  const subs = new Set<() => void>();
  const s = {
    boardId,
    started: 0,
    stopped: 0,
    attach: (h: { onClosed?: (code: number, reason: string) => void }) => void (onClosed = h.onClosed ?? onClosed),
    start: () => void (s.started++, (status = 'online')),
    stop: () => void (s.stopped++, (status = 'closed')),
    subscribe: (cb: () => void) => (subs.add(cb), () => subs.delete(cb)),
    getState: () => ({ pending, status, closed: status === 'closed' && s.code ? { code: s.code, reason: '' } : null }),
    code: 0,
    close(code: number) {
      s.code = code;
      status = 'closed';
      onClosed?.(code, '');
    },
  };
  return s;
}

function rig(o: { pending?: number; latest?: { groupId: string | null } | null; read?: 'now' | 'held' } = {}) {
  const syncs: ReturnType<typeof fakeSync>[] = [];
  const flushes: ReturnType<typeof fakeSync>[] = [];
  let release: () => void = () => {};
  const deps: GroupBoardOpenDeps<{ id: string }> = {
    read: (id) => (o.read === 'held' ? new Promise((r) => (release = () => r({ id }))) : Promise.resolve({ id })),
    createSync: (b) => {
      const s = fakeSync(b.id, o.pending);
      syncs.push(s);
      return s as unknown as BoardSync;
    },
    createFlush: (id) => {
      const f = fakeSync(id);
      flushes.push(f);
      return f as unknown as BoardSync;
    },
    sessionLost: vi.fn(),
    latest: () => (o.latest === undefined ? { groupId: 'g1' } : o.latest),
    onGone: vi.fn(),
  };
  return { deps, syncs, flushes, release: () => release() };
}

describe('opening a group board', () => {
  it('starts a sync of the board read', async () => {
    const r = rig();
    const h = openGroupBoard(r.deps, 'brd-g', 'g1');
    expect((await h.ready)?.initial).toEqual({ id: 'brd-g' });
    expect(r.syncs.map((s) => s.started)).toEqual([1]);
  });

  it('closed before the read answers, opens nothing', async () => {
    const r = rig({ read: 'held' });
    const h = openGroupBoard(r.deps, 'brd-g', 'g1');
    h.close();
    r.release();
    expect(await h.ready).toBeNull();
    expect(r.syncs).toEqual([]);
  });

  it.each([
    { name: 'signed out', code: 4401, lost: 1, gone: 0, flushed: 0 },
    { name: 'moved out of the group', code: 4412, lost: 0, gone: 1, flushed: 1 },
    { name: 'refused', code: 4403, lost: 0, gone: 1, flushed: 1 },
    { name: 'another close', code: 1006, lost: 0, gone: 0, flushed: 0 },
  ])('a close, $name: the session lost $lost, the board dropped $gone', async ({ code, lost, gone, flushed }) => {
    const r = rig({ pending: 2 });
    const h = openGroupBoard(r.deps, `brd-${code}`, 'g1');
    await h.ready;
    r.syncs[0]!.close(code);
    expect(r.deps.sessionLost).toHaveBeenCalledTimes(lost);
    expect(r.deps.onGone).toHaveBeenCalledTimes(gone);
    expect(r.flushes.length).toBe(flushed);
  });

  it.each([
    { name: 'nothing queued: stopped at once', pending: 0, latest: { groupId: 'g1' }, stopped: 1, flushed: 0, draining: false },
    { name: 'still a member: drains on the same connection', pending: 3, latest: { groupId: 'g1' }, stopped: 0, flushed: 0, draining: true },
    { name: 'in another group now: a flush-only connection takes the queue', pending: 3, latest: { groupId: 'g2' }, stopped: 1, flushed: 1, draining: true },
  ])('leaving, $name', async ({ pending, latest, stopped, flushed, draining }) => {
    const r = rig({ pending, latest });
    const id = `brd-leave-${pending}-${latest.groupId}`;
    const h = openGroupBoard(r.deps, id, 'g1');
    await h.ready;
    h.close();
    expect(r.syncs[0]!.stopped).toBe(stopped);
    expect(r.flushes.length).toBe(flushed);
    expect(drainingGroupBoards().includes(id)).toBe(draining);
    // Opened again: the draining connection hands over first.
    openGroupBoard(r.deps, id, 'g1');
    expect(drainingGroupBoards().includes(id)).toBe(false);
  });
});
