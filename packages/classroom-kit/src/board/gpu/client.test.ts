import { afterEach, describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject, PageState } from '../model/types';
import { COLOR_FALLBACK, INK_FALLBACK } from '../render/colors';
import { GpuBoard, type Clock, type WorkerLike } from './client';
import { FIRST_DRAW_MS, INFLIGHT_MAX_MS, MAX_OPEN, rgba8, type FromWorker, type GpuFrame, type ToWorker } from './protocol';

class FakeClock implements Clock {
  t = 0;
  private timers = new Map<number, { at: number; fn: () => void }>();
  private next = 1;
  now = () => this.t;
  setTimeout = (fn: () => void, ms: number) => {
    const id = this.next++;
    this.timers.set(id, { at: this.t + ms, fn });
    return id;
  };
  clearTimeout = (h: unknown) => void this.timers.delete(h as number);
  advance(ms: number): void {
    const end = this.t + ms;
    for (;;) {
      const due = [...this.timers.entries()].filter(([, v]) => v.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      this.timers.delete(due[0]);
      this.t = due[1].at;
      due[1].fn();
    }
    this.t = end;
  }
}

class FakeWorker implements WorkerLike {
  sent: ToWorker[] = [];
  onmessage: ((e: { data: FromWorker }) => void) | null = null;
  onerror: ((e: { message?: string }) => void) | null = null;
  terminated = false;
  postMessage(m: ToWorker): void {
    this.sent.push(m);
  }
  terminate(): void {
    this.terminated = true;
  }
  answer(m: FromWorker): void {
    this.onmessage?.({ data: m });
  }
  get frames(): GpuFrame[] {
    return this.sent.filter((m): m is GpuFrame => m.t === 'frame');
  }
}

const stroke = (id: string, z: string, pts = [0, 0, 10, 10]): BObject => ({ id, type: ObjectType.STROKE, groupId: '', zKey: z, props: { points: pts, color: 'blue' } });
const pageOf = (...objs: BObject[]): PageState => ({ objects: new Map(objs.map((o) => [o.id, o])) }) as unknown as PageState;

const boards: GpuBoard[] = [];
afterEach(() => {
  for (const b of boards.splice(0)) b.dispose();
});

function open(extra: Partial<ConstructorParameters<typeof GpuBoard>[1]> = {}) {
  const clock = new FakeClock();
  const worker = new FakeWorker();
  const fails: string[] = [];
  const events: string[] = [];
  const board = new GpuBoard(null, {
    makeWorker: () => worker,
    clock,
    onFail: (r) => fails.push(r),
    onReady: (b) => events.push(`ready ${b}`),
    onFirstDraw: () => events.push('first'),
    ...extra,
  });
  boards.push(board);
  board.colors('#ffffff', '#dddddd', INK_FALLBACK, 'Uploading image…');
  return { board, worker, clock, fails, events };
}

describe('GpuBoard batches', () => {
  it('sends a page diff against the last sent objects, by reference', () => {
    const { board, worker } = open();
    const a = stroke('a', 'a0');
    const b = stroke('b', 'a1');
    board.page('p1', pageOf(a, b));
    board.flush();
    worker.answer({ t: 'drawn', seq: 1 });
    const b2 = stroke('b', 'a1', [5, 5, 6, 6]);
    const c = stroke('c', 'a2');
    board.page('p1', pageOf(b2, c));
    board.flush();
    const [first, second] = worker.frames;
    expect(first!.page!.reset).toBe(true);
    expect(first!.page!.ups.map((o) => o.h)).toEqual([1, 2]);
    expect(second!.page).toMatchObject({ reset: false, dels: [1] });
    expect(second!.page!.ups.map((o) => o.h)).toEqual([2, 3]);
    expect([...second!.page!.order]).toEqual([2, 3]);
    expect(second!.seq).toBe(2);
  });

  it('merges the calls of one frame and sends nothing without a change', () => {
    const { board, worker } = open();
    const a = stroke('a', 'a0');
    const b = stroke('b', 'a1');
    board.page('p1', pageOf(a));
    board.page('p1', pageOf(a, b));
    board.page('p1', pageOf(b));
    board.view({ x: 0, y: 0, zoom: 1 });
    board.live([], null, null);
    board.flush();
    expect(worker.frames).toHaveLength(1);
    expect(worker.frames[0]!.page!.ups.map((o) => o.h)).toEqual([2]);
    worker.answer({ t: 'drawn', seq: 1 });
    board.page('p1', pageOf(b));
    board.view({ x: 0, y: 0, zoom: 1 });
    board.live([], null, null);
    board.flush();
    expect(worker.frames).toHaveLength(1);
  });

  it('keeps one batch in flight: a page change waits, then carries the reset with numbers going on', () => {
    const { board, worker } = open();
    board.page('p1', pageOf(stroke('a', 'a0'), stroke('b', 'a1')));
    board.flush();
    board.page('p2', pageOf(stroke('x', 'a0')));
    board.flush();
    expect(worker.frames).toHaveLength(1);
    worker.answer({ t: 'drawn', seq: 1 });
    const next = worker.frames[1]!;
    expect(next.page).toMatchObject({ reset: true, dels: [] });
    expect(next.page!.ups.map((o) => o.h)).toEqual([3]);
  });

  it('sends the gathered changes after the in-flight limit when the worker never answers before its first draw', () => {
    const { board, worker, clock } = open();
    board.page('p1', pageOf(stroke('a', 'a0')));
    board.flush();
    clock.advance(1000);
    board.view({ x: 10, y: 0, zoom: 2 });
    board.flush();
    clock.advance(INFLIGHT_MAX_MS - 1001);
    expect(worker.frames).toHaveLength(1);
    clock.advance(1);
    expect(worker.frames.map((f) => f.seq)).toEqual([1, 2]);
    expect(worker.frames[1]!.view).toEqual({ x: 10, y: 0, zoom: 2 });
  });

  it('numbers an image and holds it behind the batch in flight', async () => {
    let release!: (b: ImageBitmap) => void;
    const { board, worker } = open({ toBitmap: () => new Promise((r) => (release = r)) });
    board.page('p1', pageOf(stroke('a', 'a0')));
    board.flush();
    worker.answer({ t: 'need', assetId: 'img1' });
    board.images((k) => (k === 'img1' ? { width: 10, height: 10 } : null));
    board.view({ x: 5, y: 5, zoom: 1 });
    board.flush();
    release({ close() {} } as unknown as ImageBitmap);
    await Promise.resolve();
    await Promise.resolve();
    expect(worker.frames).toHaveLength(1);
    worker.answer({ t: 'drawn', seq: 1 });
    const next = worker.frames[1]!;
    expect(next.seq).toBe(2);
    expect(next.view).toEqual({ x: 5, y: 5, zoom: 1 });
    expect(next.images?.map((i) => i.assetId)).toEqual(['img1']);
  });
});

describe('GpuBoard failures', () => {
  it.each([
    ['no first draw', (w: FakeWorker, c: FakeClock) => (w.answer({ t: 'ready', backend: 'webgl2' }), c.advance(FIRST_DRAW_MS)), `khung đầu chưa vẽ xong sau ${FIRST_DRAW_MS} ms (webgl2)`],
    ['a worker error event', (w: FakeWorker) => w.onerror?.({ message: 'boom' }), 'worker: boom'],
    ['a worker error event without message', (w: FakeWorker) => w.onerror?.({}), 'worker: lỗi'],
    ['an error from the worker', (w: FakeWorker) => w.answer({ t: 'error', message: 'mất context WebGL' }), 'mất context WebGL'],
    [
      'a stall after the first draw',
      (w: FakeWorker, c: FakeClock, b: GpuBoard) => {
        w.answer({ t: 'ready', backend: 'webgl2' });
        w.answer({ t: 'drawn', seq: 1 });
        b.view({ x: 1, y: 1, zoom: 1 });
        b.flush();
        c.advance(INFLIGHT_MAX_MS);
      },
      `khung 2 chưa vẽ xong sau ${INFLIGHT_MAX_MS} ms (webgl2)`,
    ],
  ])('%s fails the board once', (_n, act, reason) => {
    const { board, worker, clock, fails } = open();
    board.page('p1', pageOf(stroke('a', 'a0')));
    board.flush();
    act(worker, clock, board);
    worker.onerror?.({ message: 'again' });
    clock.advance(10 * INFLIGHT_MAX_MS);
    expect(fails).toEqual([reason]);
    expect(board.ok).toBe(false);
  });

  it('draws on: drawn in time keeps the board, calls the first draw once', () => {
    const { board, worker, clock, fails, events } = open();
    board.page('p1', pageOf(stroke('a', 'a0')));
    board.flush();
    worker.answer({ t: 'ready', backend: 'webgl2' });
    clock.advance(FIRST_DRAW_MS - 1);
    worker.answer({ t: 'drawn', seq: 1 });
    for (let i = 0; i < 5; i++) {
      board.view({ x: i + 1, y: 0, zoom: 1 });
      board.flush();
      clock.advance(INFLIGHT_MAX_MS - 1);
      worker.answer({ t: 'drawn', seq: i + 2 });
    }
    clock.advance(10 * FIRST_DRAW_MS);
    expect(fails).toEqual([]);
    expect(events).toEqual(['ready webgl2', 'first']);
  });

  it('opens at most MAX_OPEN boards and frees the place on dispose', () => {
    const opened = Array.from({ length: MAX_OPEN }, () => open());
    expect(GpuBoard.available).toBe(false);
    opened[0]!.board.dispose();
    expect(GpuBoard.available).toBe(true);
    expect(opened[0]!.worker.terminated).toBe(true);
  });

  it('answers stats from the worker, or with nothing after a second', async () => {
    const { board, worker, clock } = open();
    const first = board.stats();
    worker.answer({ t: 'stats', stats: { backend: 'webgl2', frames: 3, p50: 1, p99: 2, max: 3, draws: 4, objects: 5, wasmMb: 1, heapMb: 0, peakMb: 0 } });
    expect((await first)?.frames).toBe(3);
    const second = board.stats();
    clock.advance(1000);
    expect(await second).toBeUndefined();
  });
});

describe('GpuBoard formulas', () => {
  it('sends a text with formula runs again once the formula engine has loaded', () => {
    let epoch = 0;
    let ready = false;
    const requested: number[] = [];
    const { board, worker } = open({
      math: { epoch: () => epoch, request: () => requested.push(epoch), failed: () => false, layout: () => (ready ? { w: 1000, ascent: 800, descent: 200, items: [] } : undefined) },
    });
    const text: BObject = { id: 't', type: ObjectType.TEXT, groupId: '', zKey: 'a0', props: { points: [0, 0], text: 'x', runs: [{ text: 'x', math: 'x', color: 'black', fontSize: 24, bold: false, italic: false }] } };
    const p = pageOf(text);
    board.page('p1', p);
    board.flush();
    expect(worker.frames[0]!.page!.ups[0]!.math).toBeUndefined();
    worker.answer({ t: 'drawn', seq: 1 });
    board.page('p1', p);
    board.flush();
    expect(worker.frames).toHaveLength(1);
    ready = true;
    epoch = 1;
    board.page('p1', p);
    board.flush();
    expect(worker.frames[1]!.page!.ups.map((o) => o.math?.[0]?.latex)).toEqual(['x']);
    expect(requested.length).toBeGreaterThan(0);
  });
});

describe('GpuBoard colours', () => {
  it.each([
    ['dots', true],
    ['plain', false],
    ['lines', false],
  ])('a %s page shows the dot grid: %s', (background, grid) => {
    const { board, worker } = open();
    board.page('p1', { ...pageOf(stroke('a', 'a0')), background } as PageState);
    board.flush();
    expect(worker.frames[0]!.colors!.grid !== 0).toBe(grid);
  });
});

describe('GpuBoard backgrounds', () => {
  it.each([
    ['lines', undefined, 'ruled:lines@800', '#ffffff'],
    ['chalk_black', undefined, null, COLOR_FALLBACK.chalkBlack],
    ['chalk_green_grid', undefined, 'ruled:chalk_green_grid@800', COLOR_FALLBACK.chalkGreen],
    // A page image covers the pattern and the chalkboard.
    ['chalk_green_grid', 'pdf-1', 'pdf-1', '#ffffff'],
  ])('a %s page with image %s sends the background %s on %s', (background, bg, key, surface) => {
    const { board, worker } = open();
    board.resize(800, 450, 0.5);
    board.page('p1', { ...pageOf(stroke('a', 'a0')), background, bg } as PageState);
    board.flush();
    const f = worker.frames[0]!;
    expect(f.page!.bg).toBe(key);
    expect(f.colors!.bg).toBe(rgba8(surface));
  });

  it('sends the picture again at the new width after a resize, and the plain surface back on a white page', () => {
    const { board, worker } = open();
    const chalk = { ...pageOf(stroke('a', 'a0')), background: 'chalk_black_lines' } as PageState;
    board.resize(800, 450, 0.5);
    board.page('p1', chalk);
    board.flush();
    worker.answer({ t: 'drawn', seq: 1 });
    board.resize(1600, 900, 1);
    board.page('p1', chalk);
    board.flush();
    expect(worker.frames[1]!.page!.bg).toBe('ruled:chalk_black_lines@1600');
    worker.answer({ t: 'drawn', seq: 2 });
    board.page('p2', { ...pageOf(), background: 'plain' } as PageState);
    board.flush();
    expect(worker.frames[2]!.page!.bg).toBeNull();
    expect(worker.frames[2]!.colors!.bg).toBe(rgba8('#ffffff'));
  });
});

