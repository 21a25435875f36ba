// Whether the open formula is edited in the formula box: a live session
// whose output carries no calculation block (column arithmetic and tables
// use the in-place editor), and not edited directly on the board — a
// formula inside text is always edited in the box.

import type { EditOutput } from '../math/edit-record';
import type { MathEditState } from '../math/mathedit';

export function inBoxMode(edit: Pick<MathEditState, 'lost' | 'direct'> | null, output: Pick<EditOutput, 'calc'> | null, inline: boolean): boolean {
  if (!edit || !output || edit.lost || output.calc) return false;
  return !edit.direct || inline;
}
