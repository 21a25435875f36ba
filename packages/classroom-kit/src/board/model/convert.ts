// Conversion between the in-memory model (board units, canonical optional
// fields) and the wire's ObjectProps / BoardObject (tenths, presence).

import { create, toBinary } from '@bufbuild/protobuf';
import {
  BoardObjectSchema,
  BoxSchema,
  ObjectPropsSchema,
  TextRunSchema,
  TextRunsSchema,
  type BoardObject,
  type ObjectProps,
} from '../../generated/moravine/collab/v1/op_pb';
import type { BObject, BProps, BRun } from './types';
import { TEXT_OP_BYTES } from './vocab';
import { s32, tenths, u32, unitsOfTenths } from './units';

/** Absolute points to delta-coded tenths. A trailing odd value is dropped. */
export function encodePoints(points: readonly number[]): number[] {
  const n = points.length - (points.length % 2);
  const out = new Array<number>(n);
  let px = 0;
  let py = 0;
  for (let i = 0; i < n; i += 2) {
    const x = tenths(points[i]!);
    const y = tenths(points[i + 1]!);
    out[i] = x - px;
    out[i + 1] = y - py;
    px = x;
    py = y;
  }
  return out;
}

/**
 * Delta-coded tenths to absolute points in units. A trailing odd value is
 * dropped; a point beyond the largest stored coordinate lies on it.
 */
export function decodePoints(wire: readonly number[]): number[] {
  const n = wire.length - (wire.length % 2);
  const out = new Array<number>(n);
  // Sum in integer tenths and divide each sum, so errors never accumulate.
  // The sums stay exact: an op's few thousand sint32 values add up to far
  // less than 2^53.
  let x = 0;
  let y = 0;
  for (let i = 0; i < n; i += 2) {
    x += wire[i]!;
    y += wire[i + 1]!;
    out[i] = unitsOfTenths(x);
    out[i + 1] = unitsOfTenths(y);
  }
  return out;
}

export function fromProtoProps(p: ObjectProps | undefined): BProps {
  if (!p) return { points: [] };
  const out: BProps = { points: decodePoints(p.points) };
  if (p.color) out.color = p.color;
  if (p.size !== undefined) out.size = p.size;
  if (p.box) {
    const b = p.box;
    out.box = { x: unitsOfTenths(b.x), y: unitsOfTenths(b.y), w: unitsOfTenths(b.w), h: unitsOfTenths(b.h) };
  }
  if (p.text !== undefined) out.text = p.text;
  if (p.fontSize !== undefined) out.fontSize = p.fontSize;
  if (p.assetId) out.assetId = p.assetId;
  if (p.rotation !== undefined) out.rotation = p.rotation;
  if (p.locked !== undefined) out.locked = p.locked;
  if (p.trace) out.trace = true;
  if (p.dashed) out.dashed = true;
  if (p.brush) out.brush = p.brush;
  // A copy: the decoded bytes are a view into the whole received frame.
  if (p.ink.length > 0) out.ink = p.ink.slice();
  if (p.bold) out.bold = true;
  if (p.italic) out.italic = true;
  const items = p.runs?.items;
  if (items && (items.length >= 2 || items.some((r) => r.math !== ''))) {
    out.runs = items.map((r) => {
      const run: BRun = { text: r.text, color: r.color, fontSize: r.fontSize, bold: r.bold, italic: r.italic };
      if (r.math !== '') run.math = r.math;
      return run;
    });
  }
  return out;
}

export function toProtoProps(p: BProps): ObjectProps {
  const out = create(ObjectPropsSchema, { points: encodePoints(p.points) });
  if (p.color !== undefined) out.color = p.color;
  if (p.size !== undefined) out.size = Math.max(1, u32(p.size));
  if (p.box) {
    const b = p.box;
    out.box = create(BoxSchema, { x: tenths(b.x), y: tenths(b.y), w: tenths(b.w), h: tenths(b.h) });
  }
  if (p.text !== undefined) out.text = p.text;
  if (p.fontSize !== undefined) out.fontSize = u32(p.fontSize);
  if (p.assetId !== undefined) out.assetId = p.assetId;
  if (p.rotation !== undefined) out.rotation = s32(p.rotation);
  if (p.locked !== undefined) out.locked = p.locked;
  if (p.trace) out.trace = true;
  if (p.dashed !== undefined) out.dashed = p.dashed;
  if (p.brush !== undefined) out.brush = u32(p.brush);
  if (p.ink !== undefined) out.ink = p.ink;
  if (p.bold !== undefined) out.bold = p.bold;
  if (p.italic !== undefined) out.italic = p.italic;
  if (p.runs !== undefined) {
    out.runs = create(TextRunsSchema, {
      items: p.runs.map((r) =>
        create(TextRunSchema, {
          text: r.text,
          color: r.color,
          fontSize: Math.max(1, u32(r.fontSize)),
          bold: r.bold,
          italic: r.italic,
          math: r.math ?? '',
        }),
      ),
    });
  }
  return out;
}

export function fromProtoObject(o: BoardObject): BObject {
  return { id: o.id, type: o.type, groupId: o.groupId, zKey: o.zKey, props: fromProtoProps(o.props) };
}

/** uid stays empty: the op's sender is the owner unless a builder says otherwise. */
export function toProtoObject(o: BObject): BoardObject {
  return create(BoardObjectSchema, {
    id: o.id,
    type: o.type,
    groupId: o.groupId,
    zKey: o.zKey,
    props: toProtoProps(o.props),
  });
}

/** Runs that may be sent: canonical (two or more, or a formula) and matching the text. */
export function runsValid(p: BProps): boolean {
  const runs = p.runs;
  if (!runs || runs.length === 0 || p.text === undefined) return false;
  if (runs.length < 2 && !runs.some((r) => r.math)) return false;
  let joined = '';
  for (const r of runs) {
    if (r.text === '') return false;
    joined += r.text;
  }
  return joined === p.text;
}

/**
 * The props of a text box as a SetProps sends them: bold, italic and runs
 * always present, because the server merges present fields and would
 * otherwise keep a style the box no longer has.
 */
export function textWire(p: BProps): BProps {
  if (p.text === undefined) return p;
  return { ...p, bold: p.bold === true, italic: p.italic === true, runs: runsValid(p) ? p.runs : [] };
}

/** Size of the props as sent (after textWire), in the wire's own encoding. */
export function propsBytes(p: BProps): number {
  return toBinary(ObjectPropsSchema, toProtoProps(textWire(p))).length;
}

export function propsTooLarge(p: BProps): boolean {
  return propsBytes(p) > TEXT_OP_BYTES;
}

/**
 * A text box too large to send loses its per-run styles rather than the
 * whole box to OP_TOO_LARGE: it takes the style of its first run. A box
 * with a formula is never downgraded (the formula would become plain
 * text); the caller blocks it through propsTooLarge.
 */
export function fitText(p: BProps): BProps {
  const runs = p.runs;
  if (p.text === undefined || !runs || runs.length === 0) return p;
  if (runs.some((r) => r.math)) return p;
  if (propsBytes(p) <= TEXT_OP_BYTES) return p;
  const first = runs[0]!;
  const { runs: _dropped, bold: _b, italic: _i, ...rest } = p;
  const out: BProps = { ...rest, color: first.color, fontSize: first.fontSize };
  if (first.bold) out.bold = true;
  if (first.italic) out.italic = true;
  return out;
}
