// One instance of the board core per page: the calls across the boundary,
// the scratch buffer, and recovery from traps.

import { CORE_COORD_MAX, coreCoord, coreSize } from './limits';
import { MemoryViews, MemWriter, recordBytes } from './memory';
import { readShape, readShapes, shapesRequestBytes, writeShapesRequest, type InkShape, type ShapeRequest } from './pen-records';
import { ABI_VERSION, OP } from './records';
import { Reader } from './wire';

export type { InkShape, ShapeRequest } from './pen-records';

interface CoreExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  bc_alloc(len: number): number;
  bc_free(addr: number, len: number): void;
  bc_out_ptr(): number;
  bc_core_new(): number;
  bc_core_drop(handle: number): void;
  bc_call(handle: number, op: number, addr: number, len: number): number;
  bc_outline(brush: number, size: number, addr: number, count: number): number;
}

const FAIL = 0xffffffff;
const UNKNOWN_BRUSH = 0x80000000;
const SCRATCH_MIN = 1024;
/** This many traps within TRAP_WINDOW_MS and the page gives the core up. */
const TRAP_LIMIT = 3;
const TRAP_WINDOW_MS = 10_000;

export interface RuntimeOptions {
  /** Monotonic ms, for the trap window. */
  now?: () => number;
  log?: Pick<Console, 'warn' | 'error'>;
}

export interface Outline {
  /** Closed polygon, x, y pairs in board units. */
  polygon: Float32Array;
  /** The brush version is not one the core knows. */
  unknown: boolean;
}

function instantiate(module: WebAssembly.Module): CoreExports {
  const instance = new WebAssembly.Instance(module, {});
  const ex = instance.exports as unknown as CoreExports;
  ex._initialize();
  return ex;
}

function nextPow2(n: number): number {
  let p = SCRATCH_MIN;
  while (p < n) p *= 2;
  return p;
}

/** What the runtime has asked of the module's memory, for tests that look for reuse. */
export interface BufferStats {
  /** Buffers obtained from bc_alloc. */
  allocations: number;
  /** Times the views of the memory were built: once, then once per growth. */
  viewBuilds: number;
  /** Bytes of the module's memory now. */
  memoryBytes: number;
}

export class CoreRuntime {
  private ex: CoreExports | null;
  private scratch = 0;
  private scratchCap = 0;
  private allocations = 0;
  private readonly views = new MemoryViews();
  private readonly writer = new MemWriter();
  private readonly reader = new Reader(new Uint8Array(0));
  private penHandle = 0;
  private penEpoch = -1;
  private traps: number[] = [];
  private epochCount = 0;
  private lostCount = 0;
  private readonly now: () => number;
  private readonly log: Pick<Console, 'warn' | 'error'>;

  private constructor(
    private readonly module: WebAssembly.Module,
    ex: CoreExports,
    options: RuntimeOptions,
  ) {
    this.ex = ex;
    this.now = options.now ?? (() => performance.now());
    this.log = options.log ?? console;
  }

  /** The runtime over a fresh instance, or null when the module is not of this ABI. */
  static fromModule(module: WebAssembly.Module, options: RuntimeOptions = {}): CoreRuntime | null {
    try {
      const rt = new CoreRuntime(module, instantiate(module), options);
      const h = rt.newHandle();
      const reply = h === 0 ? undefined : rt.call(h, OP.VERSION, null);
      rt.drop(h, rt.epoch);
      if (!reply || reply.length !== 4 || new Reader(reply).u32() !== ABI_VERSION) return null;
      return rt;
    } catch {
      return null;
    }
  }

  /** Rebuild count. */
  get epoch(): number {
    return this.epochCount;
  }

  /** Trap count. */
  get lost(): number {
    return this.lostCount;
  }

  /** The core trapped too often and is no longer used by this page. */
  get gaveUp(): boolean {
    return this.ex === null;
  }

  /** Bytes of the scratch buffer (0 before the first request). */
  get scratchCapacity(): number {
    return this.scratchCap;
  }

  get bufferStats(): BufferStats {
    return { allocations: this.allocations, viewBuilds: this.views.builds, memoryBytes: this.ex?.memory.buffer.byteLength ?? 0 };
  }

  /** A new handle, or 0 when none can be made. */
  newHandle(): number {
    return this.guard(0, (ex) => ex.bc_core_new() >>> 0);
  }

  /** Drops the handle if it belongs to the current instance. */
  drop(handle: number, epoch: number): void {
    if (handle === 0 || epoch !== this.epochCount) return;
    this.guard(undefined, (ex) => ex.bc_core_drop(handle));
  }

  /** A copy of the reply, or nothing when the call failed. */
  call(handle: number, op: number, request: Uint8Array | null): Uint8Array | undefined {
    const ex = this.ex;
    if (!ex) return undefined;
    try {
      const len = request?.length ?? 0;
      const addr = len === 0 ? 0 : this.stage(ex, request!);
      const n = ex.bc_call(handle, op, addr, len) >>> 0;
      if (n === FAIL) return undefined;
      const out = ex.bc_out_ptr() >>> 0;
      return this.views.of(ex.memory).u8.slice(out, out + n);
    } catch (e) {
      return this.failed(e, undefined);
    }
  }

  /** The brush outline around a centre line; an odd last value is dropped. */
  outline(brush: number, size: number, points: ArrayLike<number>): Outline | undefined {
    const ex = this.ex;
    if (!ex) return undefined;
    try {
      const count = points.length - (points.length % 2);
      let addr = 0;
      if (count > 0) {
        addr = this.reserve(ex, count * 4);
        // The scratch buffer is 8-byte aligned: the points go in as f32 values.
        const dst = this.views.of(ex.memory).f32;
        const at = addr >>> 2;
        for (let i = 0; i < count; i++) {
          const v = points[i]!;
          // Most values are in range: only the others take the clamp's call.
          dst[at + i] = v >= -CORE_COORD_MAX && v <= CORE_COORD_MAX ? v : coreCoord(v);
        }
      }
      const word = ex.bc_outline(brush >>> 0, coreSize(size), addr, count) >>> 0;
      const n = word & ~UNKNOWN_BRUSH;
      const out = (ex.bc_out_ptr() >>> 0) >>> 2;
      const polygon = this.views.of(ex.memory).f32.slice(out, out + n);
      return { polygon, unknown: (word & UNKNOWN_BRUSH) !== 0 };
    } catch (e) {
      return this.failed(e, undefined);
    }
  }

  /** Width bytes of the pressure-style brush, one per point. */
  penInk(points: ArrayLike<number>, times: ArrayLike<number> | null, finished: boolean): Uint8Array | undefined {
    const t = times ?? [];
    const len = recordBytes.coords(points.length) + recordBytes.f64s(t.length) + 1;
    return this.pen(OP.PEN_INK, len, (w) => w.coords(points).f64s(t).bool(finished), readBlob);
  }

  /** Width bytes for a piece of a stroke whose bytes are known. */
  inkForPiece(whole: ArrayLike<number>, ink: Uint8Array, piece: ArrayLike<number>): Uint8Array | undefined {
    const len = recordBytes.coords(whole.length) + recordBytes.blob(ink.length) + recordBytes.coords(piece.length);
    return this.pen(OP.PEN_PIECE, len, (w) => w.coords(whole).blob(ink).coords(piece), readBlob);
  }

  /** The drawing shape of a pressure-style stroke. */
  inkShape(points: ArrayLike<number>, ink: Uint8Array): InkShape | undefined {
    const len = recordBytes.coords(points.length) + recordBytes.blob(ink.length);
    return this.pen(OP.PEN_SHAPE, len, (w) => w.coords(points).blob(ink), readOneShape);
  }

  /**
   * The drawing shapes of many strokes in one call, in their order: the
   * same shape as inkShape gives each (with ink null: as inkShape of the
   * points' own penInk without times, unfinished), undefined where it gives
   * none. Nothing at all when the call itself failed.
   */
  inkShapes(items: readonly ShapeRequest[]): (InkShape | undefined)[] | undefined {
    if (items.length === 0) return [];
    return this.pen(OP.PEN_SHAPES, shapesRequestBytes(items), (w) => writeShapesRequest(w, items), (r) => readShapes(r, items.length));
  }

  /** The module's hash of its built-in sample strokes. */
  sampleHash(): string | undefined {
    const h = this.newHandle();
    if (h === 0) return undefined;
    const epoch = this.epochCount;
    const reply = this.call(h, OP.SAMPLE_HASH, null);
    this.drop(h, epoch);
    return decode(reply, (r) => r.str());
  }

  /**
   * A pen op over the runtime's own handle: the request (len bytes) is
   * written straight into the scratch buffer and the reply read where the
   * core left it.
   */
  private pen<T>(op: number, len: number, write: (w: MemWriter) => void, read: (r: Reader) => T): T | undefined {
    if (this.penEpoch !== this.epochCount || this.penHandle === 0) {
      this.penHandle = this.newHandle();
      this.penEpoch = this.epochCount;
    }
    const ex = this.ex;
    if (this.penHandle === 0 || !ex) return undefined;
    let n: number;
    try {
      const addr = this.reserve(ex, len);
      const w = this.writer.at(this.views.of(ex.memory), addr);
      write(w);
      if (w.pos !== addr + len) throw new RangeError('board-core: độ dài yêu cầu sai');
      n = ex.bc_call(this.penHandle, op, addr, len) >>> 0;
    } catch (e) {
      return this.failed(e, undefined);
    }
    if (n === FAIL) return undefined;
    const out = ex.bc_out_ptr() >>> 0;
    const v = this.views.of(ex.memory);
    try {
      return read(this.reader.reset(v.u8, v.dv, out, n));
    } catch {
      return undefined;
    }
  }

  /** The scratch buffer, grown to hold len bytes. */
  private reserve(ex: CoreExports, len: number): number {
    if (len > this.scratchCap) {
      if (this.scratch !== 0) ex.bc_free(this.scratch, this.scratchCap);
      // Forget the old buffer first: a trap in bc_alloc must not leave a
      // freed address behind.
      this.scratch = 0;
      this.scratchCap = 0;
      const cap = nextPow2(len);
      this.allocations += 1;
      this.scratch = ex.bc_alloc(cap) >>> 0;
      this.scratchCap = cap;
    }
    return this.scratch;
  }

  private stage(ex: CoreExports, request: Uint8Array): number {
    const addr = this.reserve(ex, request.length);
    this.views.of(ex.memory).u8.set(request, addr);
    return addr;
  }

  /** Runs fn on the live instance; nothing escapes to the caller. */
  private guard<T>(fallback: T, fn: (ex: CoreExports) => T): T {
    const ex = this.ex;
    if (!ex) return fallback;
    try {
      return fn(ex);
    } catch (e) {
      return this.failed(e, fallback);
    }
  }

  /** A call that threw: a trap rebuilds the instance, anything else only drops the call. */
  private failed<T>(e: unknown, fallback: T): T {
    if (e instanceof WebAssembly.RuntimeError) this.trapped();
    else this.log.warn('board-core: lời gọi lỗi', e);
    return fallback;
  }

  private trapped(): void {
    this.lostCount += 1;
    this.epochCount += 1;
    this.scratch = 0;
    this.scratchCap = 0;
    this.penHandle = 0;
    this.views.forget();
    const now = this.now();
    this.traps = this.traps.filter((t) => now - t < TRAP_WINDOW_MS);
    this.traps.push(now);
    if (this.traps.length >= TRAP_LIMIT) {
      this.ex = null;
      this.log.error(`board-core: lõi lỗi ${TRAP_LIMIT} lần trong ${TRAP_WINDOW_MS / 1000} s, bảng dùng đường riêng của bộ kit đến khi tải lại trang`);
      return;
    }
    this.log.warn('board-core: lõi lỗi, dựng lại');
    try {
      this.ex = instantiate(this.module);
    } catch (e) {
      this.ex = null;
      this.log.error('board-core: không dựng lại được lõi', e);
    }
  }
}

const readBlob = (r: Reader): Uint8Array => r.blob();
const readOneShape = (r: Reader): InkShape => readShape(r);

/** The reply read by its layout; a short reply is a failed call like any other. */
export function decode<T>(reply: Uint8Array | undefined, read: (r: Reader) => T): T | undefined {
  if (!reply) return undefined;
  try {
    return read(new Reader(reply));
  } catch {
    return undefined;
  }
}
