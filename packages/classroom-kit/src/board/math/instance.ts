// The formula engine's own instance: calls across the boundary, the scratch
// buffer, and rebuilding after a trap. Separate from the board core's, so a
// bad formula from somebody else can only break this one.

import { MALFORMED } from './ops';

interface MathExports {
  memory: WebAssembly.Memory;
  math_abi_version(): number;
  math_selftest(): number;
  math_alloc(len: number): number;
  math_free(addr: number, len: number): void;
  math_out_ptr(): number;
  math_call(op: number, addr: number, len: number): number;
}

const SCRATCH_MIN = 1024;

export type Log = Pick<Console, 'warn' | 'error'>;

/** A call's answer: the reply (a copy), a trap, or nothing for malformed input. */
export type CallAnswer = Uint8Array | 'trap' | undefined;

function instantiate(module: WebAssembly.Module): MathExports {
  return new WebAssembly.Instance(module, {}).exports as unknown as MathExports;
}

function nextPow2(n: number): number {
  let p = SCRATCH_MIN;
  while (p < n) p *= 2;
  return p;
}

export class MathRuntime {
  private ex: MathExports | null;
  private scratch = 0;
  private scratchCap = 0;
  private epochCount = 0;
  private lostCount = 0;
  private readonly resets = new Set<() => void>();

  private constructor(
    private readonly module: WebAssembly.Module,
    ex: MathExports,
    private readonly log: Log,
  ) {
    this.ex = ex;
  }

  /**
   * The runtime over a fresh instance; null when the module is not of this
   * ABI (it says so through math_abi_version) or cannot be instantiated.
   */
  static fromModule(module: WebAssembly.Module, abi: number, log: Log = console): MathRuntime | null {
    try {
      const ex = instantiate(module);
      if (typeof ex.math_abi_version !== 'function' || ex.math_abi_version() >>> 0 !== abi) return null;
      return new MathRuntime(module, ex, log);
    } catch {
      return null;
    }
  }

  /** Rebuild count: sessions and handles of an older epoch are dead. */
  get epoch(): number {
    return this.epochCount;
  }

  /** Trap count. */
  get lost(): number {
    return this.lostCount;
  }

  /** The instance could not be rebuilt after a trap. */
  get dead(): boolean {
    return this.ex === null;
  }

  get scratchCapacity(): number {
    return this.scratchCap;
  }

  /** Called after every rebuild; returns the unsubscribe function. */
  onReset(listener: () => void): () => void {
    this.resets.add(listener);
    return () => this.resets.delete(listener);
  }

  call(op: number, request: Uint8Array | null): CallAnswer {
    const ex = this.ex;
    if (!ex) return 'trap';
    let len: number;
    try {
      len = request?.length ?? 0;
    } catch (e) {
      this.log.warn('board-math: lời gọi lỗi', e);
      return undefined;
    }
    try {
      // memory.buffer is read again after every call into the module: a
      // grown memory detaches the old buffer.
      const addr = len === 0 ? 0 : this.stage(ex, request!);
      const n = ex.math_call(op >>> 0, addr, len) >>> 0;
      if (n === MALFORMED) return undefined;
      const out = ex.math_out_ptr() >>> 0;
      return new Uint8Array(ex.memory.buffer, out, n).slice();
    } catch (e) {
      // Whatever escapes a call into the module, a trap or the engine
      // running out of native stack alike, leaves its state unknown.
      this.trapped(e);
      return 'trap';
    }
  }

  /** The module's self-test hash, or undefined. */
  selftest(): number | undefined {
    const ex = this.ex;
    if (!ex) return undefined;
    try {
      return ex.math_selftest() >>> 0;
    } catch (e) {
      this.trapped(e);
      return undefined;
    }
  }

  private reserve(ex: MathExports, len: number): number {
    if (len > this.scratchCap) {
      if (this.scratch !== 0) ex.math_free(this.scratch, this.scratchCap);
      // Forget the old buffer first: a trap in math_alloc must not leave a
      // freed address behind.
      this.scratch = 0;
      this.scratchCap = 0;
      const cap = nextPow2(len);
      this.scratch = ex.math_alloc(cap) >>> 0;
      this.scratchCap = cap;
    }
    return this.scratch;
  }

  private stage(ex: MathExports, request: Uint8Array): number {
    const addr = this.reserve(ex, request.length);
    new Uint8Array(ex.memory.buffer, addr, request.length).set(request);
    return addr;
  }

  private trapped(e: unknown): void {
    this.lostCount += 1;
    this.epochCount += 1;
    this.scratch = 0;
    this.scratchCap = 0;
    this.log.warn('board-math: lõi công thức lỗi, dựng lại', e);
    try {
      this.ex = instantiate(this.module);
    } catch {
      // Every later call answers trap, and formulas stay in text form.
      this.ex = null;
    }
    for (const listener of [...this.resets]) {
      try {
        listener();
      } catch {
        // A listener's failure is its own.
      }
    }
  }
}
