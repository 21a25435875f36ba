// Which live frames the server relays from whom.

import { describe, expect, it } from 'vitest';
import { newBoard, type BoardKind } from './board-state';
import { mayRelay, type LiveKind } from './live-senders';

const T = { uid: 't1', staff: true, canWrite: true };
const WRITER = { uid: 's1', staff: false, canWrite: true };
const READER = { uid: 's2', staff: false, canWrite: false };

function board(kind: BoardKind, o: { closed?: boolean; showcase?: boolean; stageUid?: string } = {}) {
  const b = newBoard({ id: 'B', kind, sessionId: 'S', pages: ['p1'], members: ['s1'] });
  b.closed = o.closed ?? false;
  b.perm.showcase = o.showcase ?? false;
  b.perm.stageUid = o.stageUid ?? '';
  return b;
}

describe('mayRelay', () => {
  const cases: { name: string; kind: LiveKind; from: typeof T; b: ReturnType<typeof board>; presented?: boolean; want: boolean }[] = [
    { name: 'teacher view on the class board', kind: 'viewProgress', from: T, b: board('CLASS'), want: true },
    { name: 'student view frames never', kind: 'viewProgress', from: WRITER, b: board('CLASS'), want: false },
    { name: 'no view frames on a group board', kind: 'viewProgress', from: T, b: board('GROUP'), want: false },
    { name: 'laser of a student allowed to write', kind: 'laser', from: WRITER, b: board('CLASS'), want: true },
    { name: 'laser of a student who may not write', kind: 'laser', from: READER, b: board('CLASS'), want: false },
    { name: 'no laser on a closed board', kind: 'spotlight', from: T, b: board('CLASS', { closed: true }), want: false },
    { name: 'teacher laser on a shown work', kind: 'laser', from: T, b: board('WORKSPACE', { showcase: true }), want: true },
    { name: 'no laser on a work not shown', kind: 'laser', from: T, b: board('WORKSPACE'), want: false },
    { name: 'owner laser on a shown work', kind: 'laser', from: WRITER, b: board('WORKSPACE', { showcase: true }), want: false },
    { name: 'member laser on a presented group board', kind: 'laser', from: WRITER, b: board('GROUP'), presented: true, want: true },
    { name: 'no member laser while not presented', kind: 'laser', from: WRITER, b: board('GROUP'), presented: false, want: false },
    { name: 'outsider laser on a presented group board', kind: 'spotlight', from: READER, b: board('GROUP'), presented: true, want: false },
    { name: 'teacher pointer', kind: 'pointer', from: T, b: board('CLASS'), want: true },
    { name: 'student pointer', kind: 'pointer', from: WRITER, b: board('CLASS'), want: false },
    { name: 'pointer of the student at the board', kind: 'pointer', from: WRITER, b: board('CLASS', { stageUid: 's1' }), want: true },
  ];
  for (const c of cases) {
    it(c.name, () => {
      expect(mayRelay(c.kind, c.from, c.b, () => c.presented ?? false)).toBe(c.want);
    });
  }
});
