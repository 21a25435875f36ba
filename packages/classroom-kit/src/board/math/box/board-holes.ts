// The box and the formula drawn on the board meet here: the box registers
// its api per engine, and a press on an empty hole of the drawn formula
// selects that hole in the box's source field.

import type { MathLayout } from '../layout-record';
import type { MathBoxApi } from './host';
import { holeAt } from './Preview';

const apis = new WeakMap<object, MathBoxApi>();

/** The one api holder of an engine's formula box, shared by the box and the board. */
export function boxApiOf(engine: object): MathBoxApi {
  let api = apis.get(engine);
  if (!api) apis.set(engine, (api = {}));
  return api;
}

/** A press at (x, y), layout units from the formula's origin: true when it selected a hole. */
export function pressHole(api: MathBoxApi, layout: Pick<MathLayout, 'slots'>, x: number, y: number): boolean {
  const k = holeAt(layout, x, y);
  if (k < 0 || !api.selectHole) return false;
  api.selectHole(k);
  return true;
}
