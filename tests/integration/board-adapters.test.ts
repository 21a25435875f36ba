// The board data adapters against the local test school server, over real
// HTTP and sockets: signed addresses refreshed once expired, a tab still
// converting, a long page read back in rounds, and the queries that act
// asked again without acting again.

import { create } from '@bufbuild/protobuf';
import { afterEach, describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import type { BoardSync, SyncSocket } from '@moravine/classroom-kit/board/sync';
import { PageLinkSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ImageCache, loadPageState } from '@moravine/classroom-kit/board/watch';
import { BOARD_UPLOAD_URL, IMAGE_QUOTA } from '../../src/api';
import { createApolloClient } from '../../src/app/apollo';
import { transportFetch } from '../../src/lib/errors';
import {
  assetUrlResolver,
  backgroundUrlResolver,
  closeWorkViewer,
  collabFetchers,
  markWorkDoneFor,
  mathTemplateBackendFor,
  stageBackendFor,
  workViewer,
  type CollabConnection,
} from '../../src/lib/collab';
import { ok } from '../../test-server/src/graphql/testing';
import type { SchoolServer } from '../../test-server/src/server';
import { fillPage } from '../../test-server/src/testing/fill-page';
import { control, sleep } from '../../test-server/src/testing/harness';
import { useTestServer } from '../../test-server/src/testing/use-server';

const CLASS_BOARD = 'brd-lop-toan-12';
const TAB = 'brd-tai-lieu-1';
let server: SchoolServer;
const open: BoardSync[] = [];

useTestServer((s) => (server = s));
afterEach(() => {
  for (const s of open.splice(0)) s.stop();
});

function clientOf(token: string) {
  return createApolloClient({ uri: `${server.url}/edu/graphql`, fetch: transportFetch(), token: async () => token, deviceKey: async () => 'dev-it-adapters' });
}

function connOf(token: string): CollabConnection {
  return {
    url: `${server.url.replace('http', 'ws')}/edu/collab`,
    protocols: () => [`bearer.${token}`, 'moravine.collab.v1'],
    fetchers: collabFetchers({ base: `${server.url}/edu/collab`, fetch: globalThis.fetch, token: async () => token, deviceKey: async () => null }),
    socket: (url, protocols) => new WebSocket(url, protocols) as unknown as SyncSocket,
  };
}

async function until(what: string, done: () => boolean, ms = 10_000) {
  const end = Date.now() + ms;
  while (!done()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

async function schoolFile(id: string, type: string, bytes = 64) {
  await fetch(`${server.url}/__test/assets/${id}`, { method: 'PUT', body: new Uint8Array(bytes), headers: { 'Content-Type': type } });
}

/** A photo of An's work sent to its upload address, not yet completed. */
async function sentPhoto(): Promise<string> {
  const a = (await ok(server, BOARD_UPLOAD_URL, { boardId: 'brd-bai-an', mime: 'image/png', bytes: 4 }, { token: 'seed.an' })).boardUploadUrl;
  await fetch(a.putUrl, { method: 'PUT', body: Uint8Array.of(1, 2, 3, 4), headers: { 'Content-Type': 'image/png' } });
  return a.assetId;
}

const photosUsed = async () => (await ok(server, IMAGE_QUOTA, { boardId: 'brd-bai-an' }, { token: 'seed.an' })).studentImageQuota.used;

describe('addresses of images', () => {
  it('gives a photo\u2019s address however often asked, completing and counting it once', async () => {
    const asset = await sentPhoto();
    const resolve = assetUrlResolver(clientOf('seed.an'));
    const urls = [await resolve(asset), await resolve(asset), await assetUrlResolver(clientOf('seed.gv-lan'))(asset)];
    expect(new Set(urls.map((u) => new URL(u).pathname)).size).toBe(1);
    expect(await photosUsed()).toBe(1);
    expect((await fetch(urls[0]!)).status).toBe(200);
    await expect(resolve('as-khong-co')).rejects.toThrow();
  });

  it('loads an image again through its resolver once its seeded address has expired', async () => {
    await control(server, 'clock', { frozen: true });
    const asset = await sentPhoto();
    const resolve = assetUrlResolver(clientOf('seed.an'));
    const stale = await resolve(asset);
    await control(server, 'clock', { advanceMs: 20 * 60_000 });
    expect((await fetch(stale)).status).toBe(403);

    const loaded: string[] = [];
    const load = async (url: string) => {
      const res = await fetch(url);
      if (!res.ok) throw new Error(`image ${res.status}`);
      loaded.push(url);
      return new Uint8Array(await res.arrayBuffer());
    };
    const cache = new ImageCache<Uint8Array>((k) => resolve(k), load, null);
    cache.seedResolver(asset, resolve);
    cache.seed(asset, stale);
    let redrawn = 0;
    cache.onLoad(() => redrawn++);
    expect(cache.lookup(asset)).toBeNull();
    await until('the image', () => redrawn === 1);
    expect([...cache.lookup(asset)!]).toEqual([1, 2, 3, 4]);
    expect(loaded).toHaveLength(1);
    expect(loaded[0]).not.toBe(stale);
  });

  it('answers a page\u2019s PDF background, else the asset\u2019s, else fails', async () => {
    await schoolFile('tl-sach', 'application/pdf');
    await control(server, `materials/${TAB}`, { kind: 'PDF', status: 'READY', assetId: 'tl-sach', fileName: 'sach.pdf' });
    await schoolFile('bg-rieng', 'image/png');
    const resolve = backgroundUrlResolver(clientOf('seed.an'), TAB);
    expect(await resolve('pt-2', '')).toMatch(/\/edu\/assets\/tl-sach\?exp=\d+&sig=[^#]+#pdf-page=2$/);

    await control(server, 'fault', { kind: 'gql-refusal', operation: 'StudentBoard', code: 'INTERNAL', count: 2 });
    expect(new URL(await resolve('pt-2', 'bg-rieng')).pathname).toBe('/edu/assets/bg-rieng');
    await expect(resolve('pt-2', '')).rejects.toThrow('background');
  });
});

describe('the stage', () => {
  it('shows a tab converting until its file is ready, and preloads the current and next page once', async () => {
    await schoolFile('tl-sach', 'application/pdf');
    await schoolFile('tl-anh', 'image/png');
    await control(server, `materials/${TAB}`, { kind: 'PDF', status: 'UPLOADING', assetId: 'tl-sach', fileName: 'sach.pdf' });
    const pictures: string[] = [];
    const pdfPages: string[] = [];
    const backend = stageBackendFor(clientOf('seed.an'), CLASS_BOARD, {
      conn: connOf('seed.an'),
      image: (url) => pictures.push(url),
      prefetchPdf: (url) => pdfPages.push(url),
    });
    const [uploading] = await backend.loadTabs();
    expect(uploading).toMatchObject({ boardId: TAB, kind: 'material', fileKind: 'pdf', converting: true, title: 'Bảng cửu chương', deleted: false });
    backend.prefetch!([uploading!]);
    await sleep(50);
    expect(pdfPages).toEqual([]);

    await control(server, `materials/${TAB}`, { status: 'READY' });
    const [ready] = await backend.loadTabs();
    expect(ready!.converting).toBe(false);
    backend.prefetch!([ready!]);
    backend.prefetch!([ready!]);
    await until('two PDF pages', () => pdfPages.length === 2);
    await sleep(50);
    expect(pdfPages.map((u) => u.slice(u.indexOf('#')))).toEqual(['#pdf-page=1', '#pdf-page=2']);
    expect(backend.preloaded.urls()).toEqual([]);
    // A solution page's slide picture, read past the cache each time.
    server.world.boards.get(CLASS_BOARD)!.pages.get('pg-2')!.link = create(PageLinkSchema, { boardId: TAB, pageId: 'pt-3', sourceIdx: 3 });
    expect(await backend.linkThumb!('pg-2')).toMatch(/#pdf-page=3$/);
    expect(await backend.linkThumb!('pg-1')).toBeNull();

    // A picture file: its one page's picture kept in the map.
    await control(server, `materials/${TAB}`, { kind: 'PNG', assetId: 'tl-anh' });
    const fresh = stageBackendFor(clientOf('seed.an'), CLASS_BOARD, { image: (url) => pictures.push(url) });
    fresh.prefetch!(await fresh.loadTabs());
    await until('the picture', () => pictures.length === 1);
    expect(fresh.preloaded.urls()).toEqual(pictures);
    expect(new URL(pictures[0]!).pathname).toBe('/edu/assets/tl-anh');

    await control(server, `boards/${TAB}/remove`, {});
    expect(await backend.loadTabs()).toEqual([]);
  });

  it('opens a sub-board with a sync of its own, for the controller to start', async () => {
    const backend = stageBackendFor(clientOf('seed.an'), CLASS_BOARD, { conn: connOf('seed.an'), queue: () => new MemoryQueue() });
    const opened = await backend.openBoard(TAB, () => 7);
    open.push(opened.sync);
    expect(opened.initial.pages.map((p) => p.id)).toEqual(['pt-1', 'pt-2', 'pt-3']);
    expect(opened.sync.getState().status).toBe('idle');
    opened.sync.start();
    await until('online', () => opened.sync.getState().status === 'online');
    await expect(backend.openBoard('brd-khong-co', () => 0)).rejects.toThrow('board');
  });
});

describe('saved work', () => {
  it('reads a page of 1,200 ops back in rounds of 500', async () => {
    fillPage(server, 'brd-bai-an-11', 'pw11-an-1', 'u-an', 1200);
    const head = fillPage(server, 'brd-bai-an-11', 'pw11-an-2', 'u-an', 30);
    const { fetchers } = connOf('seed.an');
    const asked: number[] = [];
    const counted = { ...fetchers, fetchOps: (b: string, since: number, limit: number, p?: string) => (asked.push(since), fetchers.fetchOps(b, since, limit, p)) };
    const page = await loadPageState(counted, 'brd-bai-an-11', 'pw11-an-1', 'DOTS');
    expect([page.objects.size, page.seq, page.background]).toEqual([1200, head, 'dots']);
    // The snapshot already holds every stroke: one read finds nothing after it.
    expect(asked).toEqual([head]);

    // A page not snapshotted yet is its ops, all of them: the 1,200 of this
    // page among the 1,230 of the board, read 500 at a time.
    asked.length = 0;
    await control(server, 'fault', { kind: 'snapshot-unmade', count: 1 });
    const rebuilt = await loadPageState(counted, 'brd-bai-an-11', 'pw11-an-1');
    expect(asked).toEqual([0, 500, 1000]);
    expect([...rebuilt.objects.keys()]).toEqual([...page.objects.keys()]);
  });

  it('opens a saved work read-only and closes it', async () => {
    const open1 = await workViewer(clientOf('seed.an'), connOf('seed.an'))('brd-bai-an-11');
    open.push(open1.sync);
    expect([open1.initial.id, open1.initial.closed, open1.initial.pages.length]).toEqual(['brd-bai-an-11', true, 2]);
    await until('online', () => open1.sync.getState().status === 'online');
    closeWorkViewer(open1.sync);
    expect(open1.sync.getState().status).toBe('closed');
    await expect(workViewer(clientOf('seed.an'), connOf('seed.an'))('brd-khong-co')).rejects.toThrow('board');
  });
});

describe('acting again', () => {
  it('hands work in once however often the hand-in is sent', async () => {
    const mark = markWorkDoneFor(clientOf('seed.binh'));
    const first = await mark('bc-toan-12-1', true);
    const again = await mark('bc-toan-12-1', true);
    expect(first).toMatchObject({ done: true, late: false, doneAtMs: expect.any(Number), serverNowMs: expect.any(Number) });
    expect(again.doneAtMs).toBe(first.doneAtMs);
    expect(server.world.boards.get('brd-bai-binh')!.log.map((c) => c.op.kind.case)).toEqual(['setWorkDone']);
    await expect(mark('bc-khong-co', true)).rejects.toThrow();
  });

  it('keeps formula templates: saved, refused with the reason, listed and removed', async () => {
    const math = mathTemplateBackendFor(clientOf('seed.an'));
    const saved = await math.save({ name: 'Phân số', shortcut: 'ps', latex: '\\frac{a}{b}' });
    expect(saved).toMatchObject({ ok: true, template: { name: 'Phân số', shortcut: 'ps' } });
    expect(await math.save({ name: 'Lỗi', latex: '\\frac{a' })).toEqual({ ok: false, reason: 'LATEX_BAD' });
    expect((await math.list()).map((t) => t.name)).toEqual(['Phân số']);
    const id = saved.ok ? saved.template.id : '';
    expect([await math.remove(id), await math.remove(id)]).toEqual([true, false]);
    expect(await math.list()).toEqual([]);
  });
});
