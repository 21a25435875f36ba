// Little-endian records without padding, the format of every request and
// reply of the board's WebAssembly modules: written and read field by field.

/** Thrown by a Reader that runs past the end of a reply. */
export const SHORT_REPLY = 'board-core: kết quả thiếu byte (lệch ABI?)';

const encoder = new TextEncoder();

// Wrapping modulo 2^32 (what >>> 0 and | 0 do) would turn 2^31 into -2^31
// and -4 into 4294967292; a record field saturates instead.
function saturate(v: number, lo: number, hi: number): number {
  if (v !== v) return 0;
  const t = Math.trunc(v);
  return t < lo ? lo : t > hi ? hi : t;
}
const decoder = new TextDecoder();

export class Writer {
  private buf = new Uint8Array(256);
  private view = new DataView(this.buf.buffer);
  private len = 0;

  /** Bytes written so far (a view, valid until the next write). */
  bytes(): Uint8Array {
    return this.buf.subarray(0, this.len);
  }

  get length(): number {
    return this.len;
  }

  get capacity(): number {
    return this.buf.length;
  }

  /** Reserves n bytes; read buf and view only after it, as it may replace them. */
  private room(n: number): number {
    const at = this.len;
    if (at + n > this.buf.length) {
      let cap = this.buf.length;
      while (cap < at + n) cap *= 2;
      const next = new Uint8Array(cap);
      next.set(this.buf.subarray(0, at));
      this.buf = next;
      this.view = new DataView(next.buffer);
    }
    this.len = at + n;
    return at;
  }

  /** Truncated toward zero and saturated, like u32. */
  u8(v: number): this {
    const at = this.room(1);
    this.buf[at] = saturate(v, 0, 0xff);
    return this;
  }

  bool(v: boolean): this {
    return this.u8(v ? 1 : 0);
  }

  /** Truncated toward zero and saturated: NaN is 0, a value beyond the range its nearest bound. */
  u32(v: number): this {
    const at = this.room(4);
    this.view.setUint32(at, saturate(v, 0, 0xffffffff), true);
    return this;
  }

  /** Truncated toward zero and saturated, like u32. */
  i32(v: number): this {
    const at = this.room(4);
    this.view.setInt32(at, saturate(v, -0x80000000, 0x7fffffff), true);
    return this;
  }

  f32(v: number): this {
    const at = this.room(4);
    this.view.setFloat32(at, v, true);
    return this;
  }

  f64(v: number): this {
    const at = this.room(8);
    this.view.setFloat64(at, v, true);
    return this;
  }

  str(s: string): this {
    const bytes = encoder.encode(s);
    this.u32(bytes.length);
    const at = this.room(bytes.length);
    this.buf.set(bytes, at);
    return this;
  }

  blob(b: Uint8Array): this {
    this.u32(b.length);
    const at = this.room(b.length);
    this.buf.set(b, at);
    return this;
  }

  i32s(v: ArrayLike<number>): this {
    this.u32(v.length);
    for (let i = 0; i < v.length; i++) this.i32(v[i]!);
    return this;
  }

  u32s(v: ArrayLike<number>): this {
    this.u32(v.length);
    for (let i = 0; i < v.length; i++) this.u32(v[i]!);
    return this;
  }

  f32s(v: ArrayLike<number>): this {
    this.u32(v.length);
    for (let i = 0; i < v.length; i++) this.f32(v[i]!);
    return this;
  }

  f64s(v: ArrayLike<number>): this {
    this.u32(v.length);
    for (let i = 0; i < v.length; i++) this.f64(v[i]!);
    return this;
  }

  strs(v: readonly string[]): this {
    this.u32(v.length);
    for (const s of v) this.str(s);
    return this;
  }
}

export class Reader {
  private bytes: Uint8Array;
  private view: DataView;
  private pos = 0;
  private end: number;

  constructor(bytes: Uint8Array) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    this.end = bytes.length;
  }

  /**
   * Reads `length` bytes from `offset` where they lie, through views of the
   * whole buffer (`bytes` and `view` starting at its first byte): nothing is
   * copied and nothing allocated.
   */
  reset(bytes: Uint8Array, view: DataView, offset: number, length: number): this {
    this.bytes = bytes;
    this.view = view;
    this.pos = offset;
    this.end = offset + length;
    return this;
  }

  /** Bytes not read yet. */
  get left(): number {
    return this.end - this.pos;
  }

  /** Where the next read starts (from the start of the bytes given). */
  get offset(): number {
    return this.pos;
  }

  /** Reads from `offset` on again (a position this reader gave). */
  seek(offset: number): void {
    this.pos = offset;
  }

  skip(n: number): void {
    this.take(n);
  }

  /** The next u32, left unread. */
  peekU32(): number {
    if (this.end - this.pos < 4) throw new RangeError(SHORT_REPLY);
    return this.view.getUint32(this.pos, true);
  }

  private take(n: number): number {
    if (n > this.end - this.pos) throw new RangeError(SHORT_REPLY);
    const at = this.pos;
    this.pos += n;
    return at;
  }

  u8(): number {
    return this.bytes[this.take(1)]!;
  }

  /** Any non-zero byte is true. */
  bool(): boolean {
    return this.u8() !== 0;
  }

  u32(): number {
    return this.view.getUint32(this.take(4), true);
  }

  i32(): number {
    return this.view.getInt32(this.take(4), true);
  }

  f32(): number {
    return this.view.getFloat32(this.take(4), true);
  }

  f64(): number {
    return this.view.getFloat64(this.take(8), true);
  }

  str(): string {
    const n = this.u32();
    const at = this.take(n);
    return decoder.decode(this.bytes.subarray(at, at + n));
  }

  blob(): Uint8Array {
    const n = this.u32();
    const at = this.take(n);
    return this.bytes.slice(at, at + n);
  }

  /** A count of elements `width` bytes wide, checked against what is left. */
  private count(width: number): number {
    const n = this.u32();
    if (n * width > this.left) throw new RangeError(SHORT_REPLY);
    return n;
  }

  i32s(): number[] {
    const n = this.count(4);
    const out = new Array<number>(n);
    for (let i = 0; i < n; i++) out[i] = this.i32();
    return out;
  }

  u32s(): number[] {
    const n = this.count(4);
    const out = new Array<number>(n);
    for (let i = 0; i < n; i++) out[i] = this.u32();
    return out;
  }

  f64s(): number[] {
    const n = this.count(8);
    // The whole run is within the reply (count checked it): taken at once.
    const at = this.take(8 * n);
    const view = this.view;
    const out = new Array<number>(n);
    for (let i = 0; i < n; i++) out[i] = view.getFloat64(at + 8 * i, true);
    return out;
  }

  /** An f32 array in one copy (every machine that runs the kit is little-endian). */
  f32a(): Float32Array {
    const n = this.count(4);
    const at = this.take(n * 4);
    const start = this.bytes.byteOffset + at;
    // A view and its copy; an unaligned array is read value by value (an
    // ArrayBuffer slice costs microseconds even for a few bytes).
    if ((start & 3) === 0) return new Float32Array(this.bytes.buffer, start, n).slice();
    const out = new Float32Array(n);
    for (let i = 0; i < n; i++) out[i] = this.view.getFloat32(at + 4 * i, true);
    return out;
  }

  /** An f64 array of its own, its bytes copied at once (any alignment in the reply). */
  f64a(): Float64Array {
    const n = this.count(8);
    const out = new Float64Array(n);
    this.copyBytes(new Uint8Array(out.buffer), 0, 8 * n);
    return out;
  }

  /** An f64 array copied into the pool whose bytes are `dst`, from value index at; its element count. */
  copyF64s(dst: Uint8Array, at: number): number {
    const n = this.count(8);
    this.copyBytes(dst, 8 * at, 8 * n);
    return n;
  }

  private copyBytes(dst: Uint8Array, at: number, n: number): void {
    const from = this.take(n);
    const start = this.bytes.byteOffset + from;
    dst.set(new Uint8Array(this.bytes.buffer, start, n), at);
  }

  /** An f32 array copied into dst from index at; its element count. */
  copyF32s(dst: Float32Array, at: number): number {
    const n = this.count(4);
    const from = this.take(n * 4);
    const start = this.bytes.byteOffset + from;
    if ((start & 3) === 0) dst.set(new Float32Array(this.bytes.buffer, start, n), at);
    else for (let i = 0; i < n; i++) dst[at + i] = this.view.getFloat32(from + 4 * i, true);
    return n;
  }

  strs(): string[] {
    const n = this.count(4);
    const out = new Array<string>(n);
    for (let i = 0; i < n; i++) out[i] = this.str();
    return out;
  }
}
