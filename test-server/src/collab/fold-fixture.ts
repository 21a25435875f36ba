// Small boards, senders and environments for the fold's tests.

import { create, type MessageInitShape } from '@bufbuild/protobuf';
import { OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { newBoard, type BoardState } from './board-state';
import { PageObjects } from './page-objects';
import type { Actor, FoldEnv } from './fold';

export const NOW = 1_700_000_000_000;
export const STAFF: ReadonlySet<string> = new Set(['t1', 'a1']);

export const teacher: Actor = { uid: 't1', staff: true, canWrite: true };
export const system: Actor = { uid: '', staff: false, canWrite: true, system: true };
export const student = (uid = 's1', canWrite = true): Actor => ({ uid, staff: false, canWrite });

/** A class board with live pages p1 and p2 (in that order), the teacher on p1, head seq 10. */
export function makeBoard(over: Partial<BoardState> = {}): BoardState {
  const b = newBoard({ id: 'B', kind: 'CLASS', sessionId: 'S', pages: ['p1', 'p2'], currentPageId: 'p1' });
  return Object.assign(b, over);
}

export function makeEnv(over: Partial<FoldEnv> = {}): FoldEnv {
  return { now: NOW, seq: 11, late: false, sentAt: null, staffUids: STAFF, ...over };
}

export type OpInit = MessageInitShape<typeof OpSchema>;

/** An op on page p1 made at seq 10. */
export const opOf = (kind: OpInit['kind'], over: { opId?: string; baseSeq?: bigint; pageId?: string } = {}): Op =>
  create(OpSchema, { opId: 'o', baseSeq: 10n, pageId: 'p1', kind, ...over });

/** A deep copy to compare a board against after a refused op; its pages' objects keep their own kind of map. */
export function snapshot(b: BoardState): BoardState {
  const copy = structuredClone(b);
  for (const p of copy.pages.values()) {
    const objects = new PageObjects();
    for (const [id, so] of p.objects) objects.set(id, so);
    p.objects = objects;
  }
  return copy;
}
