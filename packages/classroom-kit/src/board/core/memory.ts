// Views of the board core's memory, built again only when the memory has
// grown (growing replaces its buffer), and a writer of little-endian records
// straight into it: a request is written where the core reads it, with no
// buffer of its own and no copy.

import { coreCoord } from './limits';

export class MemoryViews {
  private buffer: ArrayBuffer | null = null;
  u8 = new Uint8Array(0);
  dv = new DataView(new ArrayBuffer(0));
  f32 = new Float32Array(0);
  /** Times the views were built (once, then once per growth of the memory). */
  builds = 0;

  /** The views of the memory as it is now. */
  of(memory: WebAssembly.Memory): this {
    const buffer = memory.buffer;
    if (buffer !== this.buffer) {
      this.buffer = buffer;
      this.u8 = new Uint8Array(buffer);
      this.dv = new DataView(buffer);
      this.f32 = new Float32Array(buffer, 0, buffer.byteLength >>> 2);
      this.builds += 1;
    }
    return this;
  }

  /** Forgets the views (the instance they belong to is gone). */
  forget(): void {
    this.buffer = null;
  }
}

/** Record sizes in bytes, for reserving room before writing. */
export const recordBytes = {
  coords: (values: number): number => 4 + 4 * values,
  f64s: (count: number): number => 4 + 8 * count,
  blob: (length: number): number => 4 + length,
};

// As the Writer does: truncated toward zero and saturated, NaN as 0.
const u32Of = (v: number): number => (v !== v ? 0 : v <= 0 ? 0 : v >= 0xffffffff ? 0xffffffff : Math.trunc(v));

/** Writes records into reserved module memory from an address on; `pos` is where the next one goes. */
export class MemWriter {
  private dv = new DataView(new ArrayBuffer(0));
  private bytes = new Uint8Array(0);
  pos = 0;

  at(views: MemoryViews, addr: number): this {
    this.dv = views.dv;
    this.bytes = views.u8;
    this.pos = addr;
    return this;
  }

  bool(v: boolean): this {
    this.bytes[this.pos++] = v ? 1 : 0;
    return this;
  }

  u32(v: number): this {
    this.dv.setUint32(this.pos, u32Of(v), true);
    this.pos += 4;
    return this;
  }

  f64(v: number): this {
    this.dv.setFloat64(this.pos, v, true);
    this.pos += 8;
    return this;
  }

  /** x, y pairs as an f32 array, every value within the coordinate limit (as writeCoords). */
  coords(points: ArrayLike<number>): this {
    const n = points.length;
    const dv = this.dv;
    let p = this.pos;
    dv.setUint32(p, n, true);
    p += 4;
    for (let i = 0; i < n; i++, p += 4) dv.setFloat32(p, coreCoord(points[i]!), true);
    this.pos = p;
    return this;
  }

  f64s(v: ArrayLike<number>): this {
    const dv = this.dv;
    let p = this.pos;
    dv.setUint32(p, v.length, true);
    p += 4;
    for (let i = 0; i < v.length; i++, p += 8) dv.setFloat64(p, v[i]!, true);
    this.pos = p;
    return this;
  }

  blob(b: Uint8Array): this {
    this.dv.setUint32(this.pos, b.length, true);
    this.bytes.set(b, this.pos + 4);
    this.pos += 4 + b.length;
    return this;
  }
}
