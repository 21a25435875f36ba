import { describe, expect, it } from 'vitest';
import { Reader, SHORT_REPLY, Writer } from './wire';

describe('Writer', () => {
  it('writes little-endian without padding', () => {
    const w = new Writer().u8(7).u32(0x01020304).i32(-2).f32(1.5).f64(-0.25).str('Đã').bool(true);
    const b = w.bytes();
    expect([...b.subarray(0, 5)]).toEqual([7, 4, 3, 2, 1]);
    expect([...b.subarray(5, 9)]).toEqual([0xfe, 0xff, 0xff, 0xff]);
    // 'Đã' is 4 bytes of UTF-8.
    expect(b.length).toBe(1 + 4 + 4 + 4 + 8 + 4 + 4 + 1);
  });

  it('writes i32 from the value truncated toward zero', () => {
    const r = new Reader(new Writer().i32(-2.9).i32(2.9).i32(-0.5).bytes());
    expect([r.i32(), r.i32(), r.i32()]).toEqual([-2, 2, 0]);
  });

  // Wrapping modulo 2^32 would make 2^31 negative and a size of -4 huge.
  it.each<[number, number, number, number]>([
    [NaN, 0, 0, 0],
    [Infinity, 2 ** 31 - 1, 2 ** 32 - 1, 255],
    [-Infinity, -(2 ** 31), 0, 0],
    [1e30, 2 ** 31 - 1, 2 ** 32 - 1, 255],
    [-1e30, -(2 ** 31), 0, 0],
    [2 ** 31, 2 ** 31 - 1, 2 ** 31, 255],
    [-(2 ** 31) - 1, -(2 ** 31), 0, 0],
    [2 ** 32, 2 ** 31 - 1, 2 ** 32 - 1, 255],
    [-4, -4, 0, 0],
    [256, 256, 256, 255],
    [4.9, 4, 4, 4],
  ])('saturates %d: i32 %d, u32 %d, u8 %d', (v, i32, u32, u8) => {
    const r = new Reader(new Writer().i32(v).u32(v).u8(v).i32s([v]).u32s([v]).bytes());
    expect([r.i32(), r.u32(), r.u8(), r.i32s()[0], r.u32s()[0]]).toEqual([i32, u32, u8, i32, u32]);
  });

  it('starts at 256 bytes and doubles until the element fits, keeping what was written', () => {
    const w = new Writer();
    expect(w.capacity).toBe(256);
    w.blob(new Uint8Array(250).fill(1));
    // 254 bytes written; the next f64 crosses the edge.
    w.f64(3.25);
    expect(w.capacity).toBe(512);
    w.str('y'.repeat(1500));
    expect(w.capacity).toBe(2048);
    const r = new Reader(w.bytes());
    expect(r.blob()).toEqual(new Uint8Array(250).fill(1));
    expect(r.f64()).toBe(3.25);
    expect(r.str()).toBe('y'.repeat(1500));
    expect(r.left).toBe(0);
  });
});

describe('Reader', () => {
  it('reads back every element and array kind', () => {
    const w = new Writer()
      .i32s([-1, 2])
      .u32s([0xffffffff])
      .f32s([0.5, -1])
      .f64s([1e300])
      .strs(['a', 'Nét'])
      .blob(new Uint8Array([9]))
      .u8(2);
    const r = new Reader(w.bytes());
    expect(r.i32s()).toEqual([-1, 2]);
    expect(r.u32s()).toEqual([0xffffffff]);
    const f = r.f32a();
    expect(f).toBeInstanceOf(Float32Array);
    expect([...f]).toEqual([0.5, -1]);
    expect(r.f64s()).toEqual([1e300]);
    expect(r.strs()).toEqual(['a', 'Nét']);
    expect(r.blob()).toEqual(new Uint8Array([9]));
    // Any non-zero byte is true.
    expect(r.bool()).toBe(true);
  });

  it('reads f32 arrays at an odd offset inside a larger buffer', () => {
    const inner = new Writer().u8(1).f32s([2.5, 3.5]).bytes();
    const outer = new Uint8Array(inner.length + 3);
    outer.set(inner, 3);
    const r = new Reader(outer.subarray(3));
    r.u8();
    expect([...r.f32a()]).toEqual([2.5, 3.5]);
  });

  it.each([
    ['on a 4-byte boundary', 8],
    ['off it', 9],
  ])('reads a record where it lies in a larger buffer (%s), and only that record', (_name, at) => {
    const rec = new Writer().u32(7).f32s([1.5, -2]).f64(0.25).bytes();
    const buf = new Uint8Array(64).fill(0xee);
    buf.set(rec, at);
    const r = new Reader(new Uint8Array(0)).reset(buf, new DataView(buf.buffer), at, rec.length);
    expect(r.offset).toBe(at);
    expect(r.peekU32()).toBe(7);
    expect(r.u32()).toBe(7);
    const start = r.offset;
    const dst = new Float32Array(4);
    expect(r.copyF32s(dst, 1)).toBe(2);
    expect([...dst]).toEqual([0, 1.5, -2, 0]);
    r.seek(start);
    expect([...r.f32a()]).toEqual([1.5, -2]);
    r.skip(8);
    expect(r.left).toBe(0);
    expect(() => r.u8()).toThrow(new RangeError(SHORT_REPLY));
  });

  it.each<[string, number[], (r: Reader) => unknown]>([
    ['a u32 of 3 bytes', [1, 2, 3], (r) => r.u32()],
    ['an f64 of 4 bytes', [0, 0, 0, 0], (r) => r.f64()],
    ['a string longer than the reply', [5, 0, 0, 0, 97], (r) => r.str()],
    ['an array count beyond the reply', [0xff, 0xff, 0xff, 0x0f, 0, 0, 0, 0], (r) => r.f32a()],
    ['an empty reply', [], (r) => r.u8()],
  ])('throws the short-reply range error for %s', (_name, bytes, read) => {
    const r = new Reader(new Uint8Array(bytes));
    expect(() => read(r)).toThrow(new RangeError(SHORT_REPLY));
  });
});
