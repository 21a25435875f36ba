import { create, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { ObjectPropsSchema, ObjectType, type ObjectProps } from '../../generated/moravine/collab/v1/op_pb';
import {
  COORD_MAX,
  TEXT_OP_BYTES,
  decodePoints,
  encodePoints,
  fitText,
  fromProtoObject,
  fromProtoProps,
  propsBytes,
  propsTooLarge,
  textWire,
  toProtoObject,
  toProtoProps,
  type BProps,
  type BRun,
} from '../model';

const wire = (init: MessageInitShape<typeof ObjectPropsSchema>): ObjectProps => create(ObjectPropsSchema, init);

describe('points', () => {
  it.each([
    ['two pairs, rounded then delta-coded', [10.04, 20.05, 10.06, 20.04], [100, 201, 1, -1]],
    ['empty', [], []],
    ['a trailing odd value is dropped', [1, 2, 3], [10, 20]],
    ['a lone value is dropped', [1.5], []],
    // Halves go up, also below zero: -0.05 → -0.5 → 0, -0.15 → -1.5 → -1.
    ['halves toward +infinity', [0.05, -0.05, -0.15, 0.25], [1, 0, -2, 3]],
    ['deltas of the rounded values, not of the raw ones', [0.04, 0, 0.08, 0, 0.12, 0], [0, 0, 1, 0, 0, 0]],
    ['NaN is 0, not an encoder crash', [NaN, 1], [0, 10]],
    ['far-off points clamp so deltas still fit sint32', [1e12, -1e12, -1e12, 1e12], [COORD_MAX, -COORD_MAX, -2 * COORD_MAX, 2 * COORD_MAX]],
  ])('encode: %s', (_name, points, want) => {
    expect(encodePoints(points)).toEqual(want);
  });

  it.each([
    ['two pairs', [100, 201, 1, -1], [10, 20.1, 10.1, 20]],
    ['a trailing odd value is dropped', [10, 20, 5], [1, 2]],
    ['empty', [], []],
    // Summed in integers: 0.1 added 30 times as floats would drift off 3.
    ['no drift over a long run', [1, 0, ...Array<number>(58).fill(1)], [0.1, 0, ...Array.from({ length: 29 }, (_, i) => [(i + 2) / 10, (i + 1) / 10]).flat()]],
  ])('decode: %s', (_name, w, want) => {
    expect(decodePoints(w)).toEqual(want);
  });

  // A peer's deltas may sum far past the largest stored coordinate: the
  // point lies on it, the sum stays exact, and it encodes to itself.
  const LIM = COORD_MAX / 10;
  const BIG = 2 ** 31 - 1;
  it.each([
    ['out past the limit and back', [BIG, -BIG, BIG, -BIG, -BIG, BIG, -BIG, BIG, 5, 5], [LIM, -LIM, LIM, -LIM, LIM, -LIM, 0, 0, 0.5, 0.5]],
    ['one step beyond it', [COORD_MAX + 1, -COORD_MAX - 1], [LIM, -LIM]],
    ['on it', [COORD_MAX, -COORD_MAX], [LIM, -LIM]],
  ])('decode far points: %s', (_name, w, want) => {
    const pts = decodePoints(w);
    expect(pts).toEqual(want);
    expect(decodePoints(encodePoints(pts))).toEqual(pts);
  });

  it('decodes to the encoded wire values again', () => {
    const pts = [10.04, 20.05, 10.06, 20.04, -3.33, 7.77];
    expect(encodePoints(decodePoints(encodePoints(pts)))).toEqual(encodePoints(pts));
  });

  it('gives the encoder only values it accepts', () => {
    const p = toProtoProps({
      points: [1e300, -1e300, NaN, Infinity],
      box: { x: NaN, y: -Infinity, w: 1e20, h: -1e20 },
      size: 1e20,
      fontSize: -1,
      rotation: 1e20,
      brush: 2.5,
    });
    expect(() => toBinary(ObjectPropsSchema, p)).not.toThrow();
  });
});

describe('fromProtoProps', () => {
  it.each<[string, ObjectProps | undefined, BProps]>([
    ['absent props give empty points', undefined, { points: [] }],
    ['empty props', wire({}), { points: [] }],
    ['box in units', wire({ box: { x: 15, y: -5, w: 100, h: 3 } }), { points: [], box: { x: 1.5, y: -0.5, w: 10, h: 0.3 } }],
    [
      'a box beyond the largest stored coordinate lies on it',
      wire({ box: { x: 2 ** 31 - 1, y: -(2 ** 31), w: 2 ** 30, h: -(2 ** 30) } }),
      { points: [], box: { x: COORD_MAX / 10, y: -COORD_MAX / 10, w: COORD_MAX / 10, h: -COORD_MAX / 10 } },
    ],
    ['empty colour and asset are absent', wire({ color: '', assetId: '' }), { points: [] }],
    ['present zeros are kept', wire({ size: 0, fontSize: 0, rotation: 0, text: '' }), { points: [], size: 0, fontSize: 0, rotation: 0, text: '' }],
    ['locked false is kept', wire({ locked: false }), { points: [], locked: false }],
    ['false flags are dropped', wire({ trace: false, dashed: false, bold: false, italic: false }), { points: [] }],
    ['true flags are kept', wire({ trace: true, dashed: true, bold: true, italic: true }), { points: [], trace: true, dashed: true, bold: true, italic: true }],
    ['brush 0 is absent', wire({ brush: 0 }), { points: [] }],
    ['brush 2 and ink', wire({ brush: 2, ink: new Uint8Array([0, 128, 255]) }), { points: [], brush: 2, ink: new Uint8Array([0, 128, 255]) }],
    ['one plain run is not multi-style', wire({ text: 'ab', runs: { items: [{ text: 'ab', color: 'red', fontSize: 30 }] } }), { points: [], text: 'ab' }],
    ['runs present with no items', wire({ text: 'ab', runs: {} }), { points: [], text: 'ab' }],
    [
      'two runs',
      wire({ text: 'ab', runs: { items: [{ text: 'a', color: 'red', fontSize: 30, bold: true }, { text: 'b', color: 'blue', fontSize: 56 }] } }),
      {
        points: [],
        text: 'ab',
        runs: [
          { text: 'a', color: 'red', fontSize: 30, bold: true, italic: false },
          { text: 'b', color: 'blue', fontSize: 56, bold: false, italic: false },
        ],
      },
    ],
    [
      'one formula run',
      wire({ text: 'x2', runs: { items: [{ text: 'x2', color: 'black', fontSize: 30, math: 'x^2' }] } }),
      { points: [], text: 'x2', runs: [{ text: 'x2', color: 'black', fontSize: 30, bold: false, italic: false, math: 'x^2' }] },
    ],
  ])('%s', (_name, p, want) => {
    expect(fromProtoProps(p)).toEqual(want);
  });

  it('copies ink out of the received buffer', () => {
    const frame = new Uint8Array([1, 2, 3]);
    const got = fromProtoProps(wire({ brush: 2, ink: frame.subarray(0, 2) }));
    frame[0] = 99;
    expect(got.ink).toEqual(new Uint8Array([1, 2]));
  });
});

describe('toProtoProps', () => {
  const run = (r: Partial<BRun>): BRun => ({ text: 'a', color: 'black', fontSize: 30, bold: false, italic: false, ...r });

  it.each<[string, BProps, MessageInitShape<typeof ObjectPropsSchema>]>([
    ['only points', { points: [] }, {}],
    ['size at least 1', { points: [], size: 0.4 }, { size: 1 }],
    ['size rounds halves up', { points: [], size: 2.5 }, { size: 3 }],
    ['negative size is 1, not an encoder crash', { points: [], size: -4 }, { size: 1 }],
    ['font size rounds', { points: [], fontSize: 29.5 }, { fontSize: 30 }],
    ['negative font size is 0', { points: [], fontSize: -3 }, { fontSize: 0 }],
    // Half up: y -0.5 → 0 and h -12.5 → -12 (half away from zero would give -1, -13).
    ['box in rounded tenths', { points: [], box: { x: 0.05, y: -0.05, w: 1.25, h: -1.25 } }, { box: { x: 1, y: 0, w: 13, h: -12 } }],
    ['rotation 0 is present', { points: [], rotation: 0 }, { rotation: 0 }],
    ['rotation rounds', { points: [], rotation: -0.5 }, { rotation: 0 }],
    ['locked false is present', { points: [], locked: false }, { locked: false }],
    ['trace false is absent', { points: [], trace: false }, {}],
    ['dashed false is present', { points: [], dashed: false }, { dashed: false }],
    ['flags as they are', { points: [], bold: false, italic: true, color: 'red', assetId: 'a', brush: 2 }, { bold: false, italic: true, color: 'red', assetId: 'a', brush: 2 }],
    ['empty run list is runs with no items', { points: [], text: '', runs: [] }, { text: '', runs: {} }],
    [
      'runs: font size at least 1, math empty for text runs',
      { points: [], text: 'ab', runs: [run({ fontSize: 0.2 }), run({ text: 'b', math: 'b', fontSize: 40.5 })] },
      { text: 'ab', runs: { items: [{ text: 'a', color: 'black', fontSize: 1 }, { text: 'b', color: 'black', fontSize: 41, math: 'b' }] } },
    ],
  ])('%s', (_name, p, want) => {
    expect(toProtoProps(p)).toEqual(wire(want));
  });

  it('carries an object and back', () => {
    const o = {
      id: 'o',
      type: ObjectType.RECT,
      groupId: 'g',
      zKey: 'k',
      props: { points: [], box: { x: 1, y: 2, w: 3, h: 4 }, color: 'red', size: 4, rotation: 9000, dashed: true },
    };
    const w = toProtoObject(o);
    expect(w.uid).toBe('');
    expect(fromProtoObject(w)).toEqual(o);
  });
});

describe('textWire', () => {
  const runs: BRun[] = [
    { text: 'a', color: 'red', fontSize: 30, bold: true, italic: false },
    { text: 'b', color: 'blue', fontSize: 30, bold: false, italic: false },
  ];
  it.each<[string, BProps, BProps]>([
    ['a plain text box states its style', { points: [0, 0], text: 'ab' }, { points: [0, 0], text: 'ab', bold: false, italic: false, runs: [] }],
    ['valid runs are sent', { points: [], text: 'ab', runs }, { points: [], text: 'ab', bold: false, italic: false, runs }],
    ['runs that do not join to the text go as none', { points: [], text: 'abc', runs }, { points: [], text: 'abc', bold: false, italic: false, runs: [] }],
    ['an empty run is not valid', { points: [], text: 'ab', runs: [...runs, { ...runs[0]!, text: '' }] }, { points: [], text: 'ab', bold: false, italic: false, runs: [] }],
    ['bold stays', { points: [], text: 'a', bold: true }, { points: [], text: 'a', bold: true, italic: false, runs: [] }],
    ['other objects as they are', { points: [1, 2], color: 'red' }, { points: [1, 2], color: 'red' }],
  ])('%s', (_name, p, want) => {
    expect(textWire(p)).toEqual(want);
  });

  it('measures the props as sent', () => {
    // text "a" (3 bytes), bold false (2), italic false (2), empty runs (3).
    expect(propsBytes({ points: [], text: 'a' })).toBe(10);
  });
});

describe('fitText', () => {
  // Alternating styles so no two neighbours merge; n two-letter runs.
  const styled = (n: number, math = false): BProps => {
    const runs: BRun[] = Array.from({ length: n }, (_, i) => ({
      text: 'ab',
      color: i % 2 ? 'blue' : 'red',
      fontSize: i % 2 ? 56 : 40,
      bold: i % 2 === 0,
      italic: false,
      ...(math && i === 0 ? { math: 'a' } : {}),
    }));
    return { points: [10, 20], text: 'ab'.repeat(n), runs };
  };
  // The largest box that still fits, found by size rather than by guessing the overhead.
  const fits = (() => {
    let n = 1;
    while (propsBytes(styled(n + 1)) <= TEXT_OP_BYTES) n++;
    return n;
  })();

  it('keeps a box that fits exactly', () => {
    const p = styled(fits);
    expect(propsBytes(p)).toBeLessThanOrEqual(TEXT_OP_BYTES);
    expect(fitText(p)).toBe(p);
  });

  it('downgrades a box one run too large to the style of its first run', () => {
    const p = styled(fits + 1);
    expect(propsTooLarge(p)).toBe(true);
    expect(fitText(p)).toEqual({ points: [10, 20], text: p.text, color: 'red', fontSize: 40, bold: true });
    expect(propsTooLarge(fitText(p))).toBe(false);
  });

  it('never downgrades a box with a formula', () => {
    const p = styled(fits + 50, true);
    expect(fitText(p)).toBe(p);
    expect(propsTooLarge(p)).toBe(true);
  });

  it.each<[string, BProps]>([
    ['no runs', { points: [], text: 'x'.repeat(20000) }],
    ['not a text box', { points: Array<number>(10000).fill(1) }],
  ])('leaves a box with %s alone', (_name, p) => {
    expect(fitText(p)).toBe(p);
  });
});
