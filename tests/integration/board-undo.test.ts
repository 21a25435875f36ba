// Clearing, restoring, undo and permission changes seen by a student's
// board engine against the local test school server, with a scripted
// teacher on the same board.

import { describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { BoardEngine, type BoardNotice } from '@moravine/classroom-kit/board/engine';
import { initPage, stroke } from '@moravine/classroom-kit/board/engine/fake-board';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { BoardSync, type SyncSocket } from '@moravine/classroom-kit/board/sync';
import { RejectReason } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ScriptedTeacher } from '../../test-server/src/collab/teacher-client';
import type { SchoolServer } from '../../test-server/src/server';
import { control, sleep } from '../../test-server/src/testing/harness';
import { useTestServer } from '../../test-server/src/testing/use-server';

const BOARD = 'brd-lop-toan-12';
const STUDENTS = new Set(['u-an', 'u-binh']);
let server: SchoolServer;
const stops: (() => void)[] = [];

useTestServer((s) => (server = s), { hub: { heartbeatMs: 1000 } }, () => {
  for (const s of stops.splice(0)) s();
});

function studentEngine() {
  const get = async (path: string) => {
    const res = await fetch(`${server.url}/edu/collab/boards/${BOARD}${path}`, { headers: { Authorization: 'Bearer seed.an', 'X-Requested-With': 'moravine' } });
    if (!res.ok) throw new Error(`collab ${res.status}`);
    return new Uint8Array(await res.arrayBuffer());
  };
  const perm = { writers: ['u-an', 'u-binh'], auto: false, stage: '', version: 0 };
  const sync = new BoardSync({
    boardId: BOARD,
    url: `${server.url.replace('http', 'ws')}/edu/collab`,
    protocols: () => ['bearer.seed.an', 'moravine.collab.v1'],
    fetchOps: (since, limit, page) => get(`/ops?since=${since}&limit=${limit}${page ? `&page=${encodeURIComponent(page)}` : ''}`),
    fetchSnapshot: (page) => get(`/pages/${encodeURIComponent(page)}/snapshot`),
    socket: (url, protocols) => new WebSocket(url, protocols) as unknown as SyncSocket,
    queue: new MemoryQueue(),
    initial: { perm, currentPageId: 'pg-1' },
  });
  const notices: BoardNotice[] = [];
  const engine = new BoardEngine({
    sync,
    viewer: { id: 'u-an', isTeacher: false },
    initial: { id: BOARD, pages: [initPage('pg-1', 0), initPage('pg-2', 1)], currentPageId: 'pg-1', perm, closed: false },
    onNotice: (n) => notices.push(n),
    staffLabel: (uid) => (STUDENTS.has(uid) ? '' : 'Cô Lan'),
  });
  stops.push(() => {
    engine.dispose();
    sync.stop();
  });
  return { sync, engine, notices };
}

async function until(what: string, ok: () => boolean, ms = 10_000) {
  const end = Date.now() + ms;
  while (!ok()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

async function openBoth() {
  const s = studentEngine();
  s.engine.bind();
  s.sync.start();
  const teacher = await ScriptedTeacher.open(server, 'seed.gv-lan', BOARD);
  stops.push(() => teacher.close());
  await until('the student online with pg-1 loaded', () => s.engine.getState().canWrite && s.engine.page('pg-1') !== null);
  return { ...s, teacher };
}

const keys = (notices: BoardNotice[]) => notices.map((n) => [n.key, n.vars]);

describe('clears, restores and undo against the test school server', () => {
  it('a teacher\u2019s clear empties the page and says so; the Restore puts the strokes back from this machine\u2019s copy', async () => {
    const { engine, sync, notices, teacher } = await openBoth();
    engine.addObject('pg-1', stroke('mine'));
    await until('settled', () => sync.getState().pending === 0);
    const clear = await teacher.clearPage('pg-1');
    expect(clear.ok).toBe(true);
    await until('cleared', () => engine.objectCount('pg-1') === 0);
    expect(keys(notices)).toEqual([['bPageClearedBy', { name: 'Cô Lan' }]]);
    const restored = await teacher.restore('pg-1', clear.ok ? clear.seq : 0);
    expect(restored.ok).toBe(true);
    await until('restored', () => engine.page('pg-1')!.objects.has('mine'));
    expect(engine.ownerOf('pg-1', 'mine')).toBe('u-an');
  });

  it('the server refuses a Restore after its 10 s window', async () => {
    const { teacher } = await openBoth();
    const clear = await teacher.clearPage('pg-1');
    await control(server, 'clock', { advanceMs: 10_001 });
    expect(await teacher.restore('pg-1', clear.ok ? clear.seq : 0)).toEqual({ ok: false, reason: RejectReason.UNDO_EXPIRED });
  });

  it('draw, undo, redo: the server ends with the redo\u2019s copy under a new id', async () => {
    const { engine, sync } = await openBoth();
    engine.addObject('pg-1', stroke('s1'));
    engine.undoOnce();
    engine.redoOnce();
    await until('settled', () => sync.getState().pending === 0);
    const ids = [...engine.page('pg-1')!.objects.keys()];
    expect(ids).toHaveLength(1);
    expect(ids[0]).not.toBe('s1');
    await engine.reloadPage('pg-1');
    expect([...engine.page('pg-1')!.objects.keys()]).toEqual(ids);
  });
});

describe('permission changes against the test school server', () => {
  it('revoked, then granted: one notice each, naming the teacher', async () => {
    const { engine, notices, teacher } = await openBoth();
    expect((await teacher.setPermission(['u-binh'])).ok).toBe(true);
    await until('read-only', () => !engine.getState().canWrite);
    await until('told', () => notices.length > 0);
    expect(keys(notices)).toEqual([['bRevokedBy', { name: 'Cô Lan' }]]);
    expect((await teacher.setPermission(['u-binh', 'u-an'])).ok).toBe(true);
    await until('writing again', () => engine.getState().canWrite);
    await until('told again', () => notices.length > 1);
    await sleep(200);
    expect(keys(notices)).toEqual([
      ['bRevokedBy', { name: 'Cô Lan' }],
      ['bGrantedBy', { name: 'Cô Lan' }],
    ]);
  });

  it('a stroke in progress at the revocation is dropped and the one notice counts it', async () => {
    const { engine, notices, teacher } = await openBoth();
    expect(engine.beginStroke(100, 100)).toBe(true);
    engine.moveStroke(140, 120);
    expect((await teacher.setPermission(['u-binh'])).ok).toBe(true);
    await until('dropped', () => !engine.drawing());
    await until('told', () => notices.length > 0);
    await sleep(1600);
    expect(keys(notices)).toEqual([['bRevokedLostBy', { count: 1, name: 'Cô Lan' }]]);
    engine.tapReadonly();
    expect(notices).toHaveLength(1);
  });
});
