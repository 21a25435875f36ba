// The select tool's tests start from one board: the server's objects on
// page p1, the engine bound and online as a writer, one board unit per CSS
// px and the select tool in hand.

import type { BObject } from '../model/types';
import type { FakeBoard } from './fake-board';
import { flush } from './fake-clock';

/** Seeds `b`'s page p1 with `seeded` and opens it under the select tool. */
export async function openedForSelect(b: FakeBoard, seeded: { obj: BObject; uid: string }[] = []): Promise<FakeBoard> {
  for (const s of seeded) b.seed('p1', s.obj, s.uid);
  b.engine.bind();
  await b.online(flush, { canWrite: true });
  await flush();
  b.engine.setUnitsPerCssPx(1);
  b.engine.setTool('select');
  return b;
}
