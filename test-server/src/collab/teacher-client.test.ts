import { describe, expect, it } from 'vitest';
import { PageBackground, RejectReason } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { ScriptedTeacher, type CommandOutcome } from './teacher-client';

const CLASS = 'brd-lop-toan-12';
const WORK = 'brd-bai-binh';
let server: SchoolServer;
const open: { close(): void }[] = [];

useTestServer((s) => (server = s), {}, () => {
  for (const c of open.splice(0)) c.close();
});

async function teacher(board = CLASS) {
  const t = await ScriptedTeacher.open(server, 'seed.gv-lan', board);
  open.push(t);
  return t;
}

interface BoardView {
  currentPageId: string;
  viewLocked: boolean;
  hidden: boolean;
  closed: boolean;
  perm: { writers: string[]; writersAuto: boolean; version: number };
  pages: { id: string; idx: number }[];
}

const view = (board = CLASS) => control<BoardView>(server, `boards/${board}`);

describe('the scripted teacher', () => {
  it.each<[string, (t: ScriptedTeacher) => Promise<CommandOutcome>, (v: BoardView) => unknown, unknown]>([
    ['changes the page', (t) => t.setCurrentPage('pg-2'), (v) => v.currentPageId, 'pg-2'],
    ['sets the writers', (t) => t.setPermission(['u-chi'], true), (v) => [v.perm.writers, v.perm.writersAuto], [['u-chi'], true]],
    ['adds a page in the middle', (t) => t.addPage('pg-n', 1, { background: PageBackground.GRID }), (v) => v.pages.map((p) => `${p.id}@${p.idx}`), ['pg-1@0', 'pg-n@1', 'pg-2@2']],
    ['deletes a page', (t) => t.deletePage('pg-2'), (v) => v.pages.map((p) => p.id), ['pg-1']],
    ['locks the class view', (t) => t.setViewLock(true), (v) => v.viewLocked, true],
    ['hides the board', (t) => t.setBoardVisible(false), (v) => v.hidden, true],
  ])('%s over the board protocol', async (_, command, read, want) => {
    const t = await teacher();
    const r = await command(t);
    expect(r.ok).toBe(true);
    expect(read(await view())).toEqual(want);
  });

  it("relays the teacher's view frames and laser with the teacher's uid, never a student's view", async () => {
    const { client: an } = await CollabClient.greeted(server.url, 'seed.an', CLASS);
    open.push(an);
    const t = await teacher();
    an.sendFrame({ case: 'viewProgress', value: { pageId: 'pg-1', view: { x: 10, y: 10, zoom: 2000 }, sentMs: 1n } });
    expect((await t.frameView('pg-1', { x: 400, y: 225, zoom: 2 }, 2, 10)).ok).toBe(true);
    const f = await an.next('viewProgress');
    expect(f.uid).toBe('u-gv-lan');
    expect(an.all('viewProgress').every((v) => v.uid === 'u-gv-lan')).toBe(true);
    expect(t.client.all('viewProgress')).toEqual([]);
    // The committed view is part of the page now.
    expect((await an.next('opBroadcast')).op?.kind.case).toBe('setView');
    await t.laser('pg-1', [10, 10, 20, 20], 5);
    expect(await an.next('laser')).toMatchObject({ uid: 'u-gv-lan', pageId: 'pg-1', points: [100, 100] });
  });

  it('shows a work: a later connection hears it in HelloOk', async () => {
    const t = await teacher();
    expect((await t.setShowcase({ workspaceId: WORK })).ok).toBe(true);
    const { client, ok } = await CollabClient.greeted(server.url, 'seed.an', CLASS);
    open.push(client);
    expect(ok.showcase).toMatchObject({ workspaceId: WORK });
    expect((await t.setShowcase(null)).ok).toBe(true);
  });

  it('hears the reject of a refused command', async () => {
    const t = await teacher();
    expect(await t.deletePage('pg-none')).toEqual({ ok: false, reason: RejectReason.UNKNOWN_PAGE });
  });

  it('gets the canonical idx of a page added past the end', async () => {
    const t = await teacher();
    const r = await t.addPage('pg-n', 9);
    expect(r.ok && r.canonical?.kind.case === 'addPage' ? r.canonical.kind.value.idx : null).toBe(2);
  });

  it('assigns a page with a background image and a due time, and students see it broadcast', async () => {
    const { client: binh } = await CollabClient.greeted(server.url, 'seed.binh', WORK);
    open.push(binh);
    const t = await teacher(WORK);
    const due = Date.now() + 60_000;
    expect((await t.addPage('pw-b2', 1, { assigned: true, title: 'Bài 2', backgroundAssetId: 'img-1', broadcastId: 'bc-2', dueAtMs: due })).ok).toBe(true);
    const b = await binh.next('opBroadcast');
    const add = b.op?.kind.case === 'addPage' ? b.op.kind.value : null;
    expect(add).toMatchObject({ pageId: 'pw-b2', assigned: true, title: 'Bài 2', backgroundAssetId: 'img-1', broadcastId: 'bc-2', dueAtMs: BigInt(due) });
    expect((await t.setAssignmentState('pw-b2', { broadcastId: 'bc-2', withdrawn: true })).ok).toBe(true);
    expect((await binh.next('opBroadcast')).op?.kind.case).toBe('setAssignmentState');
    expect((await t.setWorkDone('pw-b2', 'bc-2', true)).ok).toBe(true);
  });

  it('closes the board: the student loses writing and every later op is refused', async () => {
    const { client: an } = await CollabClient.greeted(server.url, 'seed.an', CLASS);
    open.push(an);
    const t = await teacher();
    await t.closeBoard();
    expect((await an.next('permChanged')).canWrite).toBe(false);
    expect(await t.setCurrentPage('pg-2')).toEqual({ ok: false, reason: RejectReason.BOARD_CLOSED });
    expect((await view()).closed).toBe(true);
  });
});
