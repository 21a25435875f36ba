// A student's board with a scripted formula module, for the formula tests.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { FakeMath, memoryStore } from '../math/fake-math';
import type { UnsavedStore } from '../math/mathedit-effects';
import type { BObject, BProps } from '../model/types';
import { FakeBoard } from './fake-board';
import { flush } from './fake-clock';
import type { EngineOptions } from './types';

export const STUDENT = { id: 'u-an', isTeacher: false };

/** A formula on the board: one formula run at (x, y). */
export function formula(id: string, x: number, y: number, latex: string, extra: Partial<BProps> = {}): BObject {
  const run = { text: latex, math: latex, color: 'black', fontSize: 56, bold: false, italic: false };
  return { id, type: ObjectType.TEXT, groupId: '', zKey: id, props: { points: [x, y], text: latex, color: 'black', fontSize: 56, runs: [run], ...extra } };
}

export function textBox(id: string, x: number, y: number, text: string): BObject {
  return { id, type: ObjectType.TEXT, groupId: '', zKey: id, props: { points: [x, y], text, color: 'black', fontSize: 30 } };
}

export interface MathRig {
  b: FakeBoard;
  math: FakeMath;
  store: UnsavedStore & { list: unknown[] };
  /** The ops this board sent. */
  sent(): ReturnType<FakeBoard['socket']['ops']>;
}

export async function mathBoard(
  seed: (b: FakeBoard) => void = () => {},
  o: { math?: FakeMath; store?: ReturnType<typeof memoryStore>; engine?: Partial<EngineOptions>; canWrite?: boolean } = {},
): Promise<MathRig> {
  let n = 0;
  const math = o.math ?? new FakeMath();
  const store = o.store ?? memoryStore();
  const b = new FakeBoard({
    viewer: STUDENT,
    pages: ['p1', 'p2'],
    // Allowed to write on the shared board.
    perm: { writers: o.canWrite === false ? [] : ['u-an'] },
    engine: { viewCore: false, newId: () => `m${++n}`, mathRuntime: math, mathStore: store, ...o.engine },
  });
  seed(b);
  b.engine.bind();
  await b.online(flush, { canWrite: o.canWrite ?? true });
  await flush();
  return { b, math, store, sent: () => b.socket.ops() };
}
