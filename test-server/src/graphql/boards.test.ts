// Boards over GraphQL are the board-sync side's boards: the same ids, head
// and permission, the work board made once, hand-ins committed as ops, and
// photo uploads that count once however often they are asked.

import { create } from '@bufbuild/protobuf';
import { ObjectType, PageLinkSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { describe, expect, it } from 'vitest';
import {
  BOARD,
  BOARD_TABS,
  BOARD_UPLOAD_URL,
  COMPLETE_BOARD_UPLOAD,
  END_SESSION,
  ENSURE_WORKSPACE,
  IMAGE_QUOTA,
  MARK_WORK_DONE,
  SESSION_BOARD,
  type StudentBoardUploadUrlQueryVariables,
} from '../../../src/api';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control } from '../testing/harness';
import { gql, ok, SESSION, TEACHER } from './testing';
import { useTestServer } from '../testing/use-server';

const AN = 'seed.an';
const BINH = 'seed.binh';
const CHI = 'seed.chi';
const DUNG = 'seed.dung';
const CLASS_BOARD = 'brd-lop-toan-12';
let server: SchoolServer;
const sockets: CollabClient[] = [];

useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.ws.close();
});

async function greeted(token: string, board: string) {
  const g = await CollabClient.greeted(server.url, token, board);
  sockets.push(g.client);
  return g;
}

const board = async (token: string, id: string) => (await ok(server, BOARD, { id }, { token })).board;

describe('a board read', () => {
  it('carries the board-sync side’s head, pages and permission, seen by the asker', async () => {
    const { client } = await greeted(AN, CLASS_BOARD);
    for (let i = 0; i < 3; i++) {
      client.op({ pageId: 'pg-1', kind: { case: 'addObject', value: { object: { id: `s${i}`, type: ObjectType.STROKE, zKey: `s${i}`, props: { color: 'blue', size: 4, points: [10, 10, 5, 5] } } } } });
      await client.next('ack');
    }
    await control(server, `boards/${CLASS_BOARD}/permission`, { writers: ['u-chi'] });
    const state = server.world.boards.get(CLASS_BOARD)!;

    const forChi = await board(CHI, CLASS_BOARD);
    expect(forChi).toMatchObject({
      id: CLASS_BOARD,
      sessionId: SESSION,
      kind: 'BOARD',
      headSeq: 3,
      writers: ['u-chi'],
      permissionVersion: state.perm.version,
      currentPageId: 'pg-1',
      mathFamily: 'MATH',
      canWrite: true,
      closedAt: null,
    });
    expect(forChi.pages.map((p) => [p.id, p.idx])).toEqual([
      ['pg-1', 0],
      ['pg-2', 1],
    ]);
    expect((await board(AN, CLASS_BOARD)).canWrite).toBe(false);
    expect((await ok(server, SESSION_BOARD, { id: SESSION }, { token: AN })).classSession?.board?.id).toBe(CLASS_BOARD);
  });

  it('lists the stage’s material tabs; a removed tab is marked and no longer opens', async () => {
    const tabs = async () => (await ok(server, BOARD_TABS, { id: CLASS_BOARD }, { token: AN })).board.tabs;
    expect((await tabs()).map((t) => [t.boardId, t.kind, t.title, t.sourcePageCount, t.removed])).toEqual([['brd-tai-lieu-1', 'MATERIAL', 'Bảng cửu chương', 3, false]]);
    await control(server, 'boards/brd-tai-lieu-1/remove', {});
    expect((await tabs())[0]!.removed).toBe(true);
    expect((await gql(server, BOARD, { id: 'brd-tai-lieu-1' }, { token: AN })).errors![0]!.extensions).toEqual({ code: 'NOT_FOUND' });
  });

  it('gives each tab its material’s conversion state, and the file’s pages as signed, expiring addresses', async () => {
    const tabs = async () => (await ok(server, BOARD_TABS, { id: CLASS_BOARD }, { token: AN })).board.tabs;
    await fetch(`${server.url}/__test/assets/tl-bang-nhan`, { method: 'PUT', body: new Uint8Array(64), headers: { 'Content-Type': 'application/pdf' } });
    await control(server, 'materials/brd-tai-lieu-1', { kind: 'PDF', status: 'CONVERTING', fileName: 'bang-nhan.pdf', assetId: 'tl-bang-nhan' });
    expect((await tabs())[0]!.material).toMatchObject({ kind: 'PDF', status: 'CONVERTING', mediaUrl: null, deletedAt: null });
    expect((await board(AN, 'brd-tai-lieu-1')).pages.map((p) => p.backgroundUrl)).toEqual([null, null, null]);

    await control(server, 'materials/brd-tai-lieu-1', { status: 'READY' });
    const pages = (await board(AN, 'brd-tai-lieu-1')).pages;
    expect(pages.map((p) => [p.sourceIdx, p.backgroundUrl?.replace(/\?.*#/, '?…#')])).toEqual([
      [1, `${server.url}/edu/assets/tl-bang-nhan?…#pdf-page=1`],
      [2, `${server.url}/edu/assets/tl-bang-nhan?…#pdf-page=2`],
      [3, `${server.url}/edu/assets/tl-bang-nhan?…#pdf-page=3`],
    ]);
    expect((await fetch(pages[1]!.backgroundUrl!, { headers: { Range: 'bytes=0-7' } })).status).toBe(206);
    // A solution page of the class board shows the slide it answers.
    server.world.boards.get(CLASS_BOARD)!.pages.get('pg-2')!.link = create(PageLinkSchema, { boardId: 'brd-tai-lieu-1', pageId: 'pt-2', sourceIdx: 2 });
    expect((await board(AN, CLASS_BOARD)).pages[1]!.link!.thumbnailUrl).toMatch(/\/edu\/assets\/tl-bang-nhan\?.*#pdf-page=2$/);

    await control(server, 'materials/brd-tai-lieu-1', { deleted: true });
    expect((await tabs())[0]!.material!.deletedAt).toEqual(expect.any(String));
    expect((await board(AN, 'brd-tai-lieu-1')).pages[0]!.backgroundUrl).toBeNull();
  });

  it('tells the class board when a tab changes, so students read their tabs again', async () => {
    const { client } = await greeted(AN, CLASS_BOARD);
    const notices = () => server.world.boards.get(CLASS_BOARD)!.log.filter((c) => c.op.kind.case === 'tabsChanged').length;
    const steps: [string, () => Promise<unknown>, number][] = [
      ['a material put behind the tab', () => control(server, 'materials/brd-tai-lieu-1', { kind: 'PDF', status: 'CONVERTING', fileName: 'a.pdf' }), 1],
      ['its name alone changing', () => control(server, 'materials/brd-tai-lieu-1', { fileName: 'b.pdf' }), 1],
      ['its conversion ending', () => control(server, 'materials/brd-tai-lieu-1', { status: 'READY' }), 2],
      ['the file deleted', () => control(server, 'materials/brd-tai-lieu-1', { deleted: true }), 3],
      ['the tab hidden', () => control(server, 'boards/brd-tai-lieu-1/visible', { visible: false }), 4],
      ['the tab removed', () => control(server, 'boards/brd-tai-lieu-1/remove', {}), 5],
    ];
    const seen: [string, number][] = [];
    for (const [what, step] of steps) {
      await step();
      seen.push([what, notices()]);
    }
    expect(seen).toEqual(steps.map(([what, , n]) => [what, n]));
    const heard = await client.next('opBroadcast');
    expect(heard.op?.kind).toEqual({ case: 'tabsChanged', value: expect.objectContaining({ tabBoardId: 'brd-tai-lieu-1' }) });
  });

  it('gives an audio tab a signed address of its file, and a web tab its link', async () => {
    await fetch(`${server.url}/__test/assets/am-bai-hat`, { method: 'PUT', body: new Uint8Array(8), headers: { 'Content-Type': 'audio/mpeg' } });
    await control(server, 'materials/brd-tai-lieu-1', { kind: 'AUDIO', status: 'READY', assetId: 'am-bai-hat', durationMs: 61_000 });
    const audio = (await ok(server, BOARD_TABS, { id: CLASS_BOARD }, { token: AN })).board.tabs[0]!.material!;
    expect(audio).toMatchObject({ kind: 'AUDIO', durationMs: 61_000, sourceUrl: null });
    expect((await fetch(audio.mediaUrl!)).headers.get('content-type')).toBe('audio/mpeg');
    await control(server, 'materials/brd-tai-lieu-1', { kind: 'WEB', assetId: '', sourceUrl: 'https://example.org/bai' });
    expect((await ok(server, BOARD_TABS, { id: CLASS_BOARD }, { token: AN })).board.tabs[0]!.material).toMatchObject({ mediaUrl: null, sourceUrl: 'https://example.org/bai' });
  });

  it.each([
    ['an unknown board', AN, 'brd-khong-co', 'NOT_FOUND'],
    ['another group’s board', CHI, 'brd-nhom-1', 'FORBIDDEN'],
    ['a classmate’s work that is not shown', BINH, 'brd-bai-an', 'FORBIDDEN'],
  ])('refuses %s', async (_what, token, id, code) => {
    expect((await gql(server, BOARD, { id }, { token })).errors![0]!.extensions).toEqual({ code });
  });
});

describe('the student’s own work board', () => {
  it('is made on first use and is the same board however often it is asked, on both sides', async () => {
    const ask = async () => (await ok(server, ENSURE_WORKSPACE, { sessionId: SESSION }, { token: DUNG })).ensureWorkspace;
    const first = await ask();
    const second = await ask();
    expect(second.id).toBe(first.id);
    expect(first).toMatchObject({ kind: 'WORKSPACE', ownerId: 'u-dung', sessionId: SESSION, canWrite: true, headSeq: 0 });
    expect([...server.world.boards.values()].filter((b) => b.kind === 'WORKSPACE' && b.ownerUid === 'u-dung')).toHaveLength(1);
    const { ok: hello } = await greeted(DUNG, first.id);
    expect(hello.canWrite).toBe(true);
    expect((await ok(server, ENSURE_WORKSPACE, { sessionId: SESSION }, { token: AN })).ensureWorkspace.id).toBe('brd-bai-an');
    expect((await gql(server, ENSURE_WORKSPACE, { sessionId: SESSION }, { token: TEACHER })).errors![0]!.extensions).toEqual({ code: 'FORBIDDEN' });
  });

  it('hands work in as a SetWorkDone op on the board, once, and late after the due time', async () => {
    const { client } = await greeted(BINH, 'brd-bai-binh');
    const mark = async (done: boolean) => (await ok(server, MARK_WORK_DONE, { broadcastId: 'bc-toan-12-1', done }, { token: BINH })).markWorkDone;

    const handed = await mark(true);
    expect(handed).toMatchObject({ broadcastId: 'bc-toan-12-1', workspaceId: 'brd-bai-binh', done: true, late: false, changed: true, dueAt: expect.any(String) });
    const broadcast = await client.next('opBroadcast');
    expect(broadcast.op?.kind.case).toBe('setWorkDone');
    expect((await mark(true)).changed).toBe(false);
    const page = (await board(BINH, 'brd-bai-binh')).pages[0]!;
    expect(page).toMatchObject({ broadcastId: 'bc-toan-12-1', workDoneAt: handed.doneAt, workDoneLate: false });
    expect((await board(BINH, 'brd-bai-binh')).headSeq).toBe(1);

    expect(await mark(false)).toMatchObject({ done: false, doneAt: null, changed: true });
    await control(server, 'clock', { advanceMs: 21 * 60_000 });
    expect(await mark(true)).toMatchObject({ done: true, late: true });
    expect((await gql(server, MARK_WORK_DONE, { broadcastId: 'bc-toan-12-1', done: true }, { token: AN })).errors![0]!.extensions).toEqual({ code: 'NOT_FOUND' });
    await ok(server, END_SESSION, { sessionId: SESSION }, { token: TEACHER });
    const closed = await gql(server, MARK_WORK_DONE, { broadcastId: 'bc-toan-12-1', done: false }, { token: BINH });
    expect(closed.errors![0]!.extensions).toEqual({ code: 'FORBIDDEN', reason: 'BOARD_CLOSED' });
  });
});

describe('photo uploads', () => {
  const ask = (token: string, vars: Partial<StudentBoardUploadUrlQueryVariables> = {}, requestId?: string) =>
    gql(server, BOARD_UPLOAD_URL, { boardId: 'brd-bai-an', mime: 'image/jpeg', bytes: 200_000, ...vars }, { token, headers: requestId ? { 'X-Request-ID': requestId } : {} });
  const put = (putUrl: string, bytes: Uint8Array<ArrayBuffer>, type = 'image/jpeg') => fetch(putUrl, { method: 'PUT', body: bytes, headers: { 'Content-Type': type } });
  /** Asks for an address and sends the photo's bytes there, as the client does. */
  const uploaded = async (token: string, vars: Partial<StudentBoardUploadUrlQueryVariables> = {}) => {
    const a = (await ask(token, { bytes: 4, ...vars })).data!.boardUploadUrl;
    expect((await put(a.putUrl, Uint8Array.of(1, 2, 3, 4), vars.mime ?? 'image/jpeg')).status).toBe(200);
    return a;
  };
  const complete = (token: string, assetId: string) => ok(server, COMPLETE_BOARD_UPLOAD, { assetId }, { token }).then((d) => d.completeBoardUpload);
  const refusedCompletion = async (token: string, assetId: string) => (await gql(server, COMPLETE_BOARD_UPLOAD, { assetId }, { token })).errors![0]!.extensions;
  const quota = (token: string, boardId = 'brd-bai-an') => ok(server, IMAGE_QUOTA, { boardId }, { token }).then((d) => d.studentImageQuota);

  it('gives the same asset to a request asked again, and counts a photo once however often it is completed', async () => {
    // Addresses asked within one step of the clock are the same address.
    await control(server, 'clock', { frozen: true });
    const id = 'w-0000000000000000000000000000abcd';
    const a = (await ask(AN, {}, id)).data!.boardUploadUrl;
    const again = (await ask(AN, {}, id)).data!.boardUploadUrl;
    const other = (await ask(AN, {}, 'w-0000000000000000000000000000beef')).data!.boardUploadUrl;
    expect(again.assetId).toBe(a.assetId);
    expect(other.assetId).not.toBe(a.assetId);
    expect(a).toMatchObject({ imagesUsed: 1, imagesLimit: 10, putHeaders: ['Content-Type: image/jpeg'] });

    expect((await put(a.putUrl, new Uint8Array(200_000))).status).toBe(200);
    const url = await complete(AN, a.assetId);
    expect(await complete(AN, a.assetId)).toBe(url);
    expect(url).toContain(a.assetId);
    expect(await quota(AN)).toEqual({ counted: true, used: 1, limit: 10, maxBytes: 10 * 1024 * 1024 });
  });

  it('takes the photo\u2019s bytes at its upload address, only as many as were announced and of the announced type', async () => {
    const { putUrl } = (await ask(AN, { bytes: 4 })).data!.boardUploadUrl;
    expect((await put(putUrl, new Uint8Array(4))).status).toBe(200);
    expect((await put(putUrl, new Uint8Array(5))).status).toBe(400);
    expect((await put(putUrl, new Uint8Array(4), 'image/png')).status).toBe(403);
    expect((await put(putUrl.replace(/uploads\/[^?]+/, 'uploads/nope'), new Uint8Array(4))).status).toBe(404);
  });

  it('serves the bytes at the address the completion answers, to the page too', async () => {
    const page = 'weft://localhost';
    const a = (await ask(AN, { bytes: 4, mime: 'image/png' })).data!.boardUploadUrl;
    const preflight = await fetch(a.putUrl, { method: 'OPTIONS', headers: { Origin: page, 'Access-Control-Request-Method': 'PUT', 'Access-Control-Request-Headers': 'content-type' } });
    expect(preflight.headers.get('access-control-allow-methods')).toContain('PUT');
    const sent = await fetch(a.putUrl, { method: 'PUT', body: Uint8Array.of(137, 80, 78, 71), headers: { 'Content-Type': 'image/png', Origin: page } });
    expect([sent.status, sent.headers.get('access-control-allow-origin')]).toEqual([200, page]);

    const url = await complete(AN, a.assetId);
    const res = await fetch(url, { headers: { Origin: page } });
    expect([res.status, res.headers.get('content-type'), res.headers.get('access-control-allow-origin')]).toEqual([200, 'image/png', page]);
    expect([...new Uint8Array(await res.arrayBuffer())]).toEqual([137, 80, 78, 71]);
    expect((await fetch(url.replace(a.assetId, 'as-unknown'))).status).toBe(404);
  });

  it('refuses to confirm an asset it never handed out, or whose bytes never arrived, and counts neither', async () => {
    expect(await refusedCompletion(AN, 'as-never-handed-out')).toEqual({ code: 'NOT_FOUND' });
    const unsent = (await ask(AN, { bytes: 4 })).data!.boardUploadUrl;
    expect(await refusedCompletion(AN, unsent.assetId)).toEqual({ code: 'BAD_REQUEST' });
    const cut = (await ask(AN, { bytes: 4 })).data!.boardUploadUrl;
    await put(cut.putUrl, new Uint8Array(3));
    expect(await refusedCompletion(AN, cut.assetId)).toEqual({ code: 'BAD_REQUEST' });
    expect((await fetch(`${server.url}/edu/assets/${unsent.assetId}`)).status).toBe(404);
    expect((await quota(AN)).used).toBe(0);
  });

  it('gives a photo\u2019s address to whoever may see its board, and to nobody else', async () => {
    await control(server, 'clock', { frozen: true });
    const a = await uploaded(AN);
    const url = await complete(AN, a.assetId);
    expect(await complete(TEACHER, a.assetId)).toBe(url);
    expect(await refusedCompletion(BINH, a.assetId)).toEqual({ code: 'NOT_FOUND' });
    expect((await quota(AN)).used).toBe(1);
  });

  it('serves the school\u2019s own files that a test put, to every viewer', async () => {
    const res = await fetch(`${server.url}/__test/assets/bg-bang-cuu-chuong`, { method: 'PUT', body: Uint8Array.of(1, 2), headers: { 'Content-Type': 'image/png' } });
    expect(res.status).toBe(200);
    const url = await complete(CHI, 'bg-bang-cuu-chuong');
    const got = await fetch(url);
    expect([got.status, got.headers.get('content-type'), (await got.arrayBuffer()).byteLength]).toEqual([200, 'image/png', 2]);
  });

  it('changes nothing when a completed photo is completed again, even at the limit', async () => {
    const first = await uploaded(AN);
    const url = await complete(AN, first.assetId);
    const completedAt = server.world.assets.get(first.assetId)!.completedAt;
    await control(server, 'clock', { advanceMs: 5_000 });
    for (let i = 0; i < 9; i++) await complete(AN, (await uploaded(AN)).assetId);
    expect(await quota(AN)).toMatchObject({ used: 10, limit: 10 });
    for (let i = 0; i < 3; i++) expect(new URL(await complete(AN, first.assetId)).pathname).toBe(new URL(url).pathname);
    expect(await complete(TEACHER, first.assetId)).toContain(first.assetId);
    expect([server.world.assets.get(first.assetId)!.completedAt, (await quota(AN)).used]).toEqual([completedAt, 10]);
    // Its bytes stay what was completed.
    expect((await put(first.putUrl, Uint8Array.of(9, 9, 9, 9))).status).toBe(409);
  });

  it('does not count photos sent but never completed, nor shows them to anyone else', async () => {
    const orphans = [];
    for (let i = 0; i < 12; i++) orphans.push(await uploaded(AN));
    expect((await quota(AN)).used).toBe(0);
    expect(await refusedCompletion(TEACHER, orphans[0]!.assetId)).toEqual({ code: 'NOT_FOUND' });
    for (const o of orphans.slice(0, 10)) await complete(AN, o.assetId);
    expect(await refusedCompletion(AN, orphans[10]!.assetId)).toEqual({ code: 'FORBIDDEN', reason: 'IMAGE_LIMIT', limit: 10 });
    expect((await quota(AN)).used).toBe(10);
  });

  it('refuses an upload address that expired or was altered', async () => {
    await control(server, 'clock', { frozen: true });
    const a = (await ask(AN, { bytes: 4 })).data!.boardUploadUrl;
    expect((await put(a.putUrl.replace(/sig=[^&]+/, 'sig=x'), Uint8Array.of(1, 2, 3, 4))).status).toBe(403);
    await control(server, 'clock', { advanceMs: 11 * 60_000 });
    const late = await put(a.putUrl, Uint8Array.of(1, 2, 3, 4));
    expect([late.status, await late.text()]).toEqual([403, 'Request has expired']);
    expect(server.world.assets.get(a.assetId)!.data).toBeNull();
    expect(await control(server, `objects/${a.assetId}`)).toMatchObject({ puts: 0, bytesReceived: 0, refused: 2 });
    const b = (await ask(AN, { bytes: 4 })).data!.boardUploadUrl;
    expect((await put(b.putUrl, Uint8Array.of(1, 2, 3, 4))).status).toBe(200);
    expect(await control(server, `objects/${b.assetId}`)).toMatchObject({ puts: 1, bytesReceived: 4, refused: 0 });
  });

  it('refuses the photo beyond the board\u2019s limit with the limit', async () => {
    for (let i = 0; i < 10; i++) await complete(AN, (await uploaded(AN)).assetId);
    const refused = await ask(AN);
    expect(refused.errors![0]!.extensions).toEqual({ code: 'FORBIDDEN', reason: 'IMAGE_LIMIT', limit: 10 });
    // A group board picture handed in is not a student photo.
    expect((await ask(AN, { purpose: 'SNAPSHOT' })).data?.boardUploadUrl.imagesUsed).toBeNull();
  });

  it('counts nothing on the class board', async () => {
    expect((await ask(AN, { boardId: CLASS_BOARD })).data!.boardUploadUrl).toMatchObject({ imagesUsed: null, imagesLimit: null });
    expect(await quota(AN, CLASS_BOARD)).toMatchObject({ counted: false, used: 0 });
  });

  it.each([
    ['a board the student may not write on', CHI, { boardId: CLASS_BOARD }, 'FORBIDDEN'],
    ['a file that is not an image', AN, { mime: 'application/pdf' }, 'BAD_REQUEST'],
    ['a photo over 10 MB', AN, { bytes: 10 * 1024 * 1024 + 1 }, 'BAD_REQUEST'],
  ])('refuses %s', async (_what, token, vars, code) => {
    expect((await ask(token, vars)).errors![0]!.extensions?.code).toBe(code);
  });
});
