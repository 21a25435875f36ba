import { create, toBinary } from '@bufbuild/protobuf';
import { describe, expect, it, vi } from 'vitest';
import { GetOpsResponseSchema, PageSnapshotSchema } from '../../generated/moravine/collab/v1/collab_pb';
import { ObjectType, OpSchema, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { CatchUpIncomplete } from '../engine/loader';
import { ImageCache, type WatchPdf } from './image-cache';
import { loadPageState, type CollabFetchers } from './page-state';

function add(id: string, x: number): Op {
  return create(OpSchema, {
    opId: `op-${id}`,
    pageId: 'p1',
    kind: { case: 'addObject', value: { object: { id, type: ObjectType.STROKE, zKey: id, props: { color: 'blue', size: 4, points: [x * 10, 0, 10, 10] } } } },
  });
}

/** A server whose log is `ops` (seq i + 1), answered `per` at a time; `moreAlways` keeps saying there is more; `stuckAt` never answers past that seq. */
function server(ops: Op[], o: { snapSeq?: number; per?: number; moreAlways?: boolean; snapIds?: string[]; stuckAt?: number } = {}) {
  const calls: { since: number; limit: number; pageId?: string }[] = [];
  const per = o.per ?? 500;
  const snapSeq = o.snapSeq ?? 0;
  const fetchers: CollabFetchers = {
    fetchSnapshot: async (boardId, pageId) => {
      expect([boardId, pageId]).toEqual(['B', 'p1']);
      const objects = (o.snapIds ?? []).map((id) => ({ id, type: ObjectType.STROKE, zKey: id, uid: 'u-gv', props: { color: 'red', size: 2, points: [0, 0, 5, 5] } }));
      return toBinary(PageSnapshotSchema, create(PageSnapshotSchema, { pageId, seq: BigInt(snapSeq), objects }));
    },
    fetchOps: async (boardId, since, limit, pageId) => {
      calls.push({ since, limit, pageId });
      // A stuck server answers from the same place however far the reader got.
      if (o.stuckAt !== undefined && since >= o.stuckAt) since = o.stuckAt - per;
      const slice = ops.slice(since, since + Math.min(limit, per)).map((op, k) => ({ seq: BigInt(since + k + 1), op, uid: 'u-an' }));
      const more = o.moreAlways === true || since + slice.length < ops.length;
      return toBinary(GetOpsResponseSchema, create(GetOpsResponseSchema, { ops: slice, headSeq: BigInt(ops.length), more }));
    },
  };
  return { fetchers, calls };
}

describe('a page rebuilt from its snapshot and ops', () => {
  it('applies ops spanning three answers in order, and asks no fourth time once there is no more', async () => {
    const ops = Array.from({ length: 1200 }, (_, i) => add(`s${i}`, i));
    // The last op moves the first stroke: order matters.
    ops.push(create(OpSchema, { opId: 'mv', pageId: 'p1', kind: { case: 'delete', value: { id: 's0' } } }));
    const s = server(ops);
    const page = await loadPageState(s.fetchers, 'B', 'p1', 'CHALK_GREEN_GRID');
    expect(s.calls.map((c) => [c.since, c.limit, c.pageId])).toEqual([
      [0, 500, 'p1'],
      [500, 500, 'p1'],
      [1000, 500, 'p1'],
    ]);
    expect([page.objects.size, page.objects.has('s0'), page.seq, page.background]).toEqual([1199, false, 1201, 'chalk_green_grid']);
  });

  it('starts at the snapshot: its objects kept, ops at or below its seq skipped', async () => {
    const ops = [add('a', 1), add('b', 2), add('c', 3)];
    const s = server(ops, { snapSeq: 2, snapIds: ['a', 'b'] });
    const page = await loadPageState(s.fetchers, 'B', 'p1');
    expect(s.calls[0]!.since).toBe(2);
    expect([...page.objects.keys()].sort()).toEqual(['a', 'b', 'c']);
    expect(page.objects.get('a')!.props.color).toBe('red');
    expect(page.background).toBeUndefined();
  });

  it('reads a long page to its end, well past what a live board waits for', async () => {
    const ops = Array.from({ length: 30_001 }, (_, i) => add(`s${i}`, i % 100));
    const s = server(ops);
    const page = await loadPageState(s.fetchers, 'B', 'p1');
    expect([s.calls.length, page.objects.size, page.seq]).toEqual([61, 30_001, 30_001]);
  });

  it.each([
    ['says "more" with an empty answer', { moreAlways: true }, 0, 1],
    ['still says "more" once its log ran out', { moreAlways: true }, 5000, 51],
    ['keeps answering ops it already sent and says "more"', { moreAlways: true, stuckAt: 300 }, 5000, 4],
  ])('reports a page incomplete when the server %s', async (_n, o, n, calls) => {
    const s = server(Array.from({ length: n }, (_, i) => add(`s${i}`, i)), { ...o, per: 100 });
    await expect(loadPageState(s.fetchers, 'B', 'p1')).rejects.toBeInstanceOf(CatchUpIncomplete);
    expect(s.calls.length).toBe(calls);
  });
});

type Img = { url: string; released?: boolean };

function cache(o: { fail?: (url: string) => boolean; pdf?: WatchPdf<Img> | null } = {}) {
  const loads: string[] = [];
  const gates: (() => void)[] = [];
  const load = vi.fn(
    (url: string) =>
      new Promise<Img>((resolve, reject) => {
        loads.push(url);
        gates.push(() => (o.fail?.(url) ? reject(new Error('image')) : resolve({ url })));
      }),
  );
  const c = new ImageCache<Img>((key) => `https://cdn/${key}`, load, o.pdf ?? null);
  const redraws: string[] = [];
  c.onLoad((k) => redraws.push(k));
  const settle = async () => {
    for (let i = 0; i < 5; i++) {
      while (gates.length > 0) gates.shift()!();
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  return { c, loads, redraws, settle };
}

describe('the image cache of drawings without an engine', () => {
  it('loads a key once however often it is looked up, and tells every listener', async () => {
    const { c, loads, redraws, settle } = cache();
    const other: string[] = [];
    const off = c.onLoad((k) => other.push(k));
    expect([c.lookup('as-1'), c.lookup('as-1'), c.lookup('as-1')]).toEqual([null, null, null]);
    await settle();
    expect(c.lookup('as-1')).toEqual({ url: 'https://cdn/as-1' });
    expect([loads, redraws, other]).toEqual([['https://cdn/as-1'], ['as-1'], ['as-1']]);
    off();
  });

  it('uses a seeded URL once, and gives up on a failed key until its resolver is set again', async () => {
    const { c, loads, settle } = cache({ fail: (u) => u.includes('old') });
    c.seed('as-2', 'https://cdn/as-2?old');
    c.lookup('as-2');
    await settle();
    expect(c.lookup('as-2')).toBeNull();
    await settle();
    expect(loads).toEqual(['https://cdn/as-2?old']);
    c.seedResolver('as-2', () => 'https://cdn/as-2?fresh');
    c.lookup('as-2');
    await settle();
    expect(c.lookup('as-2')).toEqual({ url: 'https://cdn/as-2?fresh' });
  });

  it('falls through to the key\u2019s own resolver when its seeded URL fails', async () => {
    const { c, loads, settle } = cache({ fail: (u) => u.endsWith('expired') });
    c.seedResolver('bg:p1', async () => 'https://cdn/bg-p1?signed');
    c.seed('bg:p1', 'https://cdn/bg-p1?expired');
    c.lookup('bg:p1');
    await settle();
    expect(loads).toEqual(['https://cdn/bg-p1?expired', 'https://cdn/bg-p1?signed']);
    expect(c.lookup('bg:p1')).toEqual({ url: 'https://cdn/bg-p1?signed' });
  });

  it('draws a released PDF page again from the URL it was drawn from', async () => {
    const pdf: WatchPdf<Img> = { isPdfUrl: () => true, thumb: async (url) => ({ url }), released: (img) => (img.released ? img.url : null) };
    const { c, loads, settle } = cache({ pdf });
    c.seed('bg:p2', 'https://cdn/f.pdf?s=1#pdf-page=2');
    c.lookup('bg:p2');
    await settle();
    const first = c.lookup('bg:p2')!;
    first.released = true;
    expect(c.lookup('bg:p2')).toBeNull();
    await settle();
    expect(loads).toEqual(['https://cdn/f.pdf?s=1#pdf-page=2', 'https://cdn/f.pdf?s=1#pdf-page=2']);
    expect(c.lookup('bg:p2')).not.toBe(first);
  });

  it('answers the default resolver\u2019s URL', async () => {
    expect(await cache().c.resolveDefault('as-9')).toBe('https://cdn/as-9');
  });
});
