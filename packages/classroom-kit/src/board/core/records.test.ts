import { describe, expect, it } from 'vitest';
import { gestureResult, handleName, readFrame, readGhost, writeFrame, writeStyle, type CoreFrame } from './records';
import { Reader, Writer } from './wire';

describe('records', () => {
  it('a frame reads back field for field', () => {
    const f: CoreFrame = {
      strokeId: 's',
      pageId: 'p',
      uid: 'u',
      style: { kind: 2, color: '#ff0', size: 12, brush: 1 },
      frame: 3,
      points: [-5, 7],
      tMs: [0],
      sentMs: NaN,
      prevTail: [1, 2],
      pressure: [500],
      end: true,
    };
    const w = new Writer();
    writeFrame(w, f);
    const r = new Reader(w.bytes());
    expect(readFrame(r)).toEqual(f);
    expect(r.left).toBe(0);
  });

  it('a fresh ghost carries its author and style, a known one does not', () => {
    const w = new Writer();
    w.str('g1').u8(0b011).str('u7');
    writeStyle(w, { kind: 1, color: 'ink', size: 4, brush: 2 });
    w.f32(0.5).u32(0).f32s([1, 2]);
    w.str('g2').u8(0b100).f32(0.25).u32(4).f32s([]);
    const r = new Reader(w.bytes());
    expect(readGhost(r)).toMatchObject({ id: 'g1', fresh: true, unsaved: true, fading: false, uid: 'u7', alpha: 0.5, from: 0 });
    const known = readGhost(r);
    expect(known).toMatchObject({ id: 'g2', fresh: false, unsaved: false, fading: true, alpha: 0.25, from: 4 });
    expect(known.uid).toBeUndefined();
    expect(r.left).toBe(0);
  });

  it.each([
    [0, 'applied'],
    [1, 'held'],
    [2, 'locked'],
    [9, 'applied'],
  ])('gesture result %i reads as %s', (code, want) => {
    expect(gestureResult(code)).toBe(want);
  });

  it.each([
    [1, 'move'],
    [10, 'sw'],
    [11, 'none'],
  ])('handle code %i reads as %s', (code, want) => {
    expect(handleName(code)).toBe(want);
  });
});
