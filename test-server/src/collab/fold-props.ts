// Object content: merging an update into stored props, the content rules
// (inks, text length, formulas) and unique z-keys.

import { clone, create } from '@bufbuild/protobuf';
import {
  BoxSchema,
  ObjectPropsSchema,
  ObjectType,
  RejectReason,
  TextRunsSchema,
  type ObjectProps,
  type TextRuns,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { ServerPage } from './board-state';
import { TEXT_MAX } from './fold-types';
import { formulaBoxProblem } from './math-check';

export const HIGHLIGHT_INK = 'yellow';

export const emptyProps = (): ObjectProps => create(ObjectPropsSchema);

const joined = (runs: TextRuns): string => runs.items.map((r) => r.text).join('');

/**
 * Present fields of the update replace the stored ones; absent ones stay.
 * `points` and `ink` replace only when non-empty (repeated and bytes fields
 * cannot say "absent"). `runs` present with no items clears the runs. When
 * an update without runs changes the text under existing runs, the runs no
 * longer describe it and are dropped, as every client does.
 */
export function mergeProps(stored: ObjectProps, patch: ObjectProps): ObjectProps {
  const out = clone(ObjectPropsSchema, stored);
  if (patch.color !== undefined) out.color = patch.color;
  if (patch.size !== undefined) out.size = patch.size;
  if (patch.box !== undefined) out.box = clone(BoxSchema, patch.box);
  if (patch.text !== undefined) out.text = patch.text;
  if (patch.fontSize !== undefined) out.fontSize = patch.fontSize;
  if (patch.assetId !== undefined) out.assetId = patch.assetId;
  if (patch.points.length > 0) out.points = [...patch.points];
  if (patch.rotation !== undefined) out.rotation = patch.rotation;
  if (patch.locked !== undefined) out.locked = patch.locked;
  if (patch.trace !== undefined) out.trace = patch.trace;
  if (patch.dashed !== undefined) out.dashed = patch.dashed;
  if (patch.brush !== undefined) out.brush = patch.brush;
  if (patch.ink.length > 0) out.ink = patch.ink.slice();
  if (patch.bold !== undefined) out.bold = patch.bold;
  if (patch.italic !== undefined) out.italic = patch.italic;
  if (patch.runs !== undefined) {
    out.runs = patch.runs.items.length > 0 ? clone(TextRunsSchema, patch.runs) : undefined;
  } else if (out.runs && out.text !== undefined && joined(out.runs) !== out.text) {
    out.runs = undefined;
  }
  return out;
}

/** An update that pins, unpins, or toggles the tracing flag of an object (staff only). */
export function changesPinOrTrace(stored: ObjectProps, patch: ObjectProps): boolean {
  return (
    (patch.locked !== undefined && patch.locked !== (stored.locked ?? false)) ||
    (patch.trace !== undefined && patch.trace !== (stored.trace ?? false))
  );
}

/**
 * Why the props may not be stored on an object of this type, or null.
 * Yellow is the highlighter's ink only; a malformed op like that is refused
 * without a named reason (the client reverts silently). A box with formulas
 * answers to the formula checks, its text length included; other text boxes
 * over TEXT_MAX characters are too large.
 */
export const BRUSH_INK = 2;

export function contentProblem(type: ObjectType, p: ObjectProps): RejectReason | null {
  if (type !== ObjectType.HIGHLIGHT) {
    if (p.color === HIGHLIGHT_INK || p.runs?.items.some((r) => r.color === HIGHLIGHT_INK)) {
      return RejectReason.UNSPECIFIED;
    }
  }
  if (formulaBoxProblem(p) !== null) return RejectReason.MATH_INVALID;
  if (p.text !== undefined && [...p.text].length > TEXT_MAX) return RejectReason.OP_TOO_LARGE;
  // Brush 2 ink is one width byte per point.
  if (p.brush === BRUSH_INK && p.ink.length !== Math.floor(p.points.length / 2)) return RejectReason.UNSPECIFIED;
  return null;
}

/**
 * key, or key with "1" appended until no other object of the page has it.
 * The suffixed key sorts just above the one asked for: a collision puts the
 * newcomer over the object it collided with.
 */
export function freeZKey(page: ServerPage, key: string, selfId: string): string {
  let k = key;
  while (page.objects.keyTaken(k, selfId)) k += '1';
  return k;
}
