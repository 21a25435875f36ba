// The photo queue over the application's backend against the test school:
// its object store's faults, the board's limit, a reload in between. The
// queue's timers and the PUT's time limit run on a fake clock; the network
// is real, so the tests wait on what the server and the queue say.

import { ApolloClient, HttpLink, InMemoryCache } from '@apollo/client';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import { indexedDbStash, STASH_MAX_AGE_MS, type ImageStash } from '@moravine/classroom-kit/board/image-stash';
import { IMAGE_RETRY_MS, ImageQueue, type ImageQueueEvent, type QueueEnv } from '@moravine/classroom-kit/board/student-image';
import type { SchoolServer } from '../../../test-server/src/server';
import { control } from '../../../test-server/src/testing/harness';
import { useTestServer } from '../../../test-server/src/testing/use-server';
import { requestId } from '../../../test-server/src/graphql/testing';
import { COMPLETE_BOARD_UPLOAD, BOARD_UPLOAD_URL } from '../../api';
import { studentImageBackend } from './backend';
import { IMAGE_PUT_TIMEOUT_MS } from './put';

let server: SchoolServer;
useTestServer((s) => (server = s));

const BOARD = 'brd-bai-an';

/** A clock that moves only when told. */
class FakeClock {
  now = Date.UTC(2026, 11, 19, 8);
  private due: { at: number; fn: () => void; id: number }[] = [];
  private ids = 0;
  readonly timers = {
    setTimeout: (fn: () => void, ms: number) => {
      const id = ++this.ids;
      this.due.push({ at: this.now + ms, fn, id });
      return id;
    },
    clearTimeout: (id: unknown) => void (this.due = this.due.filter((d) => d.id !== id)),
  };
  advance(ms: number): void {
    const end = this.now + ms;
    for (;;) {
      const next = this.due.filter((d) => d.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!next) break;
      this.due = this.due.filter((d) => d !== next);
      this.now = next.at;
      next.fn();
    }
    this.now = end;
  }
}

function clientOf(token = 'seed.an'): ApolloClient {
  const fetchWithHeaders: typeof fetch = (input, init) =>
    fetch(input, { ...init, headers: { ...(init?.headers as Record<string, string>), Authorization: `Bearer ${token}`, 'X-Requested-With': 'moravine', 'X-Request-ID': requestId() } });
  return new ApolloClient({ link: new HttpLink({ uri: `${server.url}/edu/graphql`, fetch: fetchWithHeaders }), cache: new InMemoryCache() });
}

/** An engine that records what it placed. */
function engine() {
  const placed: { pageId: string; assetId: string; w: number; h: number }[] = [];
  let disposed = false;
  return {
    placed,
    dispose: () => void (disposed = true),
    isDisposed: () => disposed,
    placeImage: (pageId: string, img: { assetId: string; w: number; h: number }) => (placed.push({ pageId, assetId: img.assetId, w: img.w, h: img.h }), true),
  };
}

function setup(o: { stash?: ImageStash | null; clock?: FakeClock } = {}) {
  const clock = o.clock ?? new FakeClock();
  const events = new EventTarget();
  const env: QueueEnv = { timers: clock.timers, now: () => clock.now, events, stash: o.stash ?? null };
  const client = clientOf();
  const backend = studentImageBackend(client, BOARD, { timers: clock.timers, transport: 'fetch' });
  const make = (e = engine()) => {
    const q = new ImageQueue(e, BOARD, env);
    const seen: ImageQueueEvent[] = [];
    q.onEvent((ev) => seen.push(ev));
    return { q, e, seen };
  };
  return { clock, events, env, client, backend, make };
}

const photo = (n = 4) => ({ file: new File([new Uint8Array(n).fill(7)], 'anh.jpg', { type: 'image/jpeg' }), w: 400, h: 300 });

/** Successful and refused uploads the object store counted, over every object. */
async function uploads(): Promise<{ puts: number; refused: number }> {
  const all = await control<Record<string, { puts: number; refused: number }>>(server, 'objects');
  let puts = 0;
  let refused = 0;
  for (const s of Object.values(all)) {
    puts += s.puts;
    refused += s.refused;
  }
  return { puts, refused };
}

const statusOf = (q: ImageQueue) => q.getSnapshot().items.map((i) => i.status);

describe('the photo queue against the school\u2019s object store', () => {
  it('sends a photo and places it on the page it was meant for, with the board\u2019s numbers', async () => {
    const { make, backend } = setup();
    const { q, e, seen } = make();
    q.setBackend(backend);
    q.add(photo(), 'pw-an-1');
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    expect(seen[0]).toMatchObject({ kind: 'placed' });
    expect(e.placed).toEqual([{ pageId: 'pw-an-1', assetId: (seen[0] as { assetId: string }).assetId, w: 400, h: 300 }]);
    expect(q.getSnapshot()).toMatchObject({ items: [], quota: { counted: true, used: 1, limit: 10 } });
    expect(await uploads()).toEqual({ puts: 1, refused: 0 });
  });

  it.each([
    ['a store in trouble (503)', { kind: 'object-status', status: 503 }, 0],
    ['a PUT that hangs past its time limit', { kind: 'object-delay', ms: 10 * 60_000 }, IMAGE_PUT_TIMEOUT_MS],
  ])('keeps the photo through %s and sends it again after the wait, once', async (_what, fault, hangMs) => {
    const { make, backend, clock } = setup();
    await control(server, 'fault', { ...fault, path: '/edu/uploads/', count: 1 });
    const { q, e, seen } = make();
    q.setBackend(backend);
    q.add(photo(), 'pw-an-1');
    if (hangMs) {
      // The PUT reached the store and waits there.
      await vi.waitFor(async () => expect(Object.keys(await control(server, 'objects'))).toHaveLength(1));
      clock.advance(hangMs);
    }
    await vi.waitFor(() => expect(statusOf(q)).toEqual(['failed']));
    expect(seen).toEqual([]);
    clock.advance(IMAGE_RETRY_MS - 1);
    expect(statusOf(q)).toEqual(['failed']);
    clock.advance(1);
    await vi.waitFor(() => expect(seen.map((s) => s.kind)).toEqual(['placed']));
    expect(e.placed).toHaveLength(1);
    expect((await uploads()).puts).toBe(1);
  });

  it('retries at once when the page is back online', async () => {
    const { make, backend, events } = setup();
    await control(server, 'fault', { kind: 'object-status', status: 503, path: '/edu/uploads/', count: 1 });
    const { q, seen } = make();
    q.setBackend(backend);
    q.add(photo(), 'pw-an-1');
    await vi.waitFor(() => expect(statusOf(q)).toEqual(['failed']));
    events.dispatchEvent(new Event('online'));
    await vi.waitFor(() => expect(seen.map((s) => s.kind)).toEqual(['placed']));
  });

  it('drops a photo the store refuses for good (403), with no message of its own', async () => {
    const { make, backend } = setup();
    await control(server, 'fault', { kind: 'object-status', status: 403, path: '/edu/uploads/', count: 1 });
    const { q, e, seen } = make();
    q.setBackend(backend);
    q.add(photo(), 'pw-an-1');
    await vi.waitFor(() => expect(seen).toEqual([{ kind: 'refused', message: '' }]));
    expect([q.pending(), e.placed.length]).toEqual([0, 0]);
  });

  it('sends a slow upload to its end', async () => {
    const { make, backend } = setup();
    await control(server, 'fault', { kind: 'object-delay', ms: 300, path: '/edu/uploads/', count: 1 });
    const { q, seen } = make();
    q.setBackend(backend);
    q.add(photo(), 'pw-an-1');
    await vi.waitFor(() => expect(seen.map((s) => s.kind)).toEqual(['placed']), { timeout: 20_000 });
    expect((await uploads()).puts).toBe(1);
  });

  it('is full with the server\u2019s 9 of 10 and one photo waiting; the refused tenth disables it with the limit', async () => {
    const { make, backend, client } = setup();
    const sendOne = async () => {
      const t = (await client.query({ query: BOARD_UPLOAD_URL, variables: { boardId: BOARD, mime: 'image/jpeg', bytes: 4 }, fetchPolicy: 'network-only' })).data!.boardUploadUrl;
      await fetch(t.putUrl, { method: 'PUT', body: new Uint8Array(4), headers: { 'Content-Type': 'image/jpeg' } });
      await client.query({ query: COMPLETE_BOARD_UPLOAD, variables: { assetId: t.assetId }, fetchPolicy: 'network-only' });
    };
    for (let i = 0; i < 9; i++) await sendOne();
    const { q, seen } = make();
    q.setBackend(backend);
    await q.refreshQuota();
    expect([q.full(10), q.getSnapshot().quota]).toEqual([false, { counted: true, used: 9, limit: 10, maxBytes: 10 * 1024 * 1024 }]);
    q.setBackend(null);
    q.add(photo(), 'pw-an-1');
    expect(q.full(10)).toBe(true);
    // Meanwhile the tenth arrives from elsewhere: this one is refused with the limit.
    await sendOne();
    q.setBackend(backend);
    await vi.waitFor(() => expect(seen).toEqual([{ kind: 'full', limit: 10 }]));
    expect([q.pending(), q.full(10)]).toEqual([0, true]);
  });
});

describe('unsent photos across a reload', () => {
  it('come back from the durable store and are sent once; a photo stored a day and more ago is deleted', async () => {
    const stash = indexedDbStash(new IDBFactory())!;
    const clock = new FakeClock();
    const first = setup({ stash, clock });
    const before = first.make();
    // No backend yet: the photo waits, written down.
    before.q.add(photo(), 'pw-an-1');
    await stash.put({ key: `${BOARD}:old`, board: BOARD, blob: photo().file, w: 4, h: 3, pageId: 'pw-an-1', at: clock.now - STASH_MAX_AGE_MS - 60 * 60_000 });
    await vi.waitFor(async () => expect((await stash.list(BOARD, clock.now - STASH_MAX_AGE_MS)).length).toBe(2));
    before.e.dispose();
    before.q.dispose();

    const again = setup({ stash, clock }).make();
    again.q.setBackend(first.backend);
    await vi.waitFor(() => expect(again.seen.map((s) => s.kind)).toEqual(['placed']));
    expect(again.e.placed).toHaveLength(1);
    await vi.waitFor(async () => expect(await stash.list(BOARD, clock.now)).toEqual([]));
    expect((await uploads()).puts).toBe(1);
  });

  it('a photo still being sent by the old queue is not sent again by the new one, which places it', async () => {
    const stash = indexedDbStash(new IDBFactory())!;
    const clock = new FakeClock();
    const s = setup({ stash, clock });
    const fault = await control<{ id: string }>(server, 'fault', { kind: 'object-delay', ms: 10 * 60_000, path: '/edu/uploads/', count: 1 });
    const old = s.make();
    old.q.setBackend(s.backend);
    old.q.add(photo(), 'pw-an-1');
    await vi.waitFor(async () => expect(Object.keys(await control(server, 'objects'))).toHaveLength(1));
    // The student leaves and comes back while the old upload hangs.
    old.e.dispose();
    old.q.dispose();
    const fresh = s.make();
    fresh.q.setBackend(s.backend);
    await vi.waitFor(async () => expect((await stash.list(BOARD, clock.now)).length).toBe(1));
    expect(fresh.q.pending()).toBe(0);
    // The old upload times out; the new queue takes it over and sends it.
    expect(fault.id).toBeTruthy();
    clock.advance(IMAGE_PUT_TIMEOUT_MS);
    await vi.waitFor(() => expect(fresh.seen.map((x) => x.kind)).toEqual(['placed']));
    expect([old.e.placed.length, fresh.e.placed.length, (await uploads()).puts]).toEqual([0, 1, 1]);
  });
});
