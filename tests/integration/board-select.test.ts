// Two devices move the same objects on the class board against the local
// test school server under its faults (late acks, broadcasts out of order,
// a move refused): each ends with the page the server folded, as a third
// device opening the board reads it.

import { readFileSync } from 'node:fs';
import { toBinary } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { CoreRuntime } from '@moravine/classroom-kit/board/core/bridge';
import type { BoardEngine } from '@moravine/classroom-kit/board/engine';
import { toProtoProps } from '@moravine/classroom-kit/board/model';
import { ObjectPropsSchema, ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { control } from '../../test-server/src/testing/harness';
import { until, useClassBoard } from './lib/class-board';

const rt = CoreRuntime.fromModule(new WebAssembly.Module(readFileSync(new URL('../../packages/board-core/dist/board_core.wasm', import.meta.url))))!;
const { server, studentEngine } = useClassBoard();
const TEACHER = { id: 'u-gv-lan', isTeacher: true };
const opts = { tol: 6, rotGap: 20 };

async function online(e: ReturnType<typeof studentEngine>) {
  e.engine.bind();
  e.sync.start();
  e.engine.setUnitsPerCssPx(1);
  await until('online with pg-1', () => e.engine.getState().canWrite && e.engine.page('pg-1') !== null);
  e.engine.setTool('select');
  return e;
}

/** Each object of pg-1 as its props go on the wire. */
function wire(engine: BoardEngine): Record<string, string> {
  const out: Record<string, string> = {};
  for (const o of engine.page('pg-1')!.objects.values()) out[o.id] = Array.from(toBinary(ObjectPropsSchema, toProtoProps(o.props))).join(',');
  return out;
}

const settled = (...list: ReturnType<typeof studentEngine>[]) => () => list.every((e) => e.sync.getState().pending === 0 && e.sync.getState().status === 'online');

describe('two devices moving the same objects', () => {
  // The student's broadcasts held back: the teacher's changes come while its own move waits.
  const heldForAn = { kind: 'broadcast-reorder', uid: 'u-an', count: 50, ms: 600 };
  it.each<[string, Record<string, unknown> | null, 'pin' | 'teacher' | 'student']>([
    ['late acks to the student', { kind: 'ack-delay', uid: 'u-an', ms: 300 }, 'student'],
    ["the teacher's broadcasts last first", { kind: 'broadcast-reorder', uid: 'u-gv-lan', count: 3 }, 'student'],
    ["the teacher's turn and nudge committed while the student's move waits", heldForAn, 'teacher'],
    ["the student's move refused over a pin it had not heard of", heldForAn, 'pin'],
  ])('%s: both end as the server folded the page', async (_name, fault, first) => {
    const an = await online(studentEngine('seed.an', 'u-an'));
    const gv = await online(studentEngine('seed.gv-lan', TEACHER.id, { viewer: TEACHER, core: rt }));
    const ids: string[] = [];
    for (let i = 0; i < 4; i++) {
      const id = `s${i}-${Math.random().toString(36).slice(2)}`;
      ids.push(id);
      an.engine.addObject('pg-1', { id, type: ObjectType.STROKE, groupId: '', zKey: `k${i}`, props: { points: [200 + i * 60, 200, 240 + i * 60, 230], size: 2, color: 'black' } });
    }
    await until('both hold the strokes', () => ids.every((id) => gv.engine.page('pg-1')!.objects.has(id)) && settled(an, gv)());
    if (fault) await control(server(), 'fault', fault);
    const studentMoves = () => {
      // All four, the pinned one too when it has not heard of the pin.
      an.engine.selectAll();
      an.engine.pressSelect(320, 200, opts);
      an.engine.dragSelect(357, 211, {});
      an.engine.releaseSelect();
    };
    const teacherActs = () => {
      // A turn of all four by the handle above, then a nudge of one.
      gv.engine.selectAll();
      const f = gv.engine.selectionFrameNow()!;
      expect(gv.engine.pressSelect(f.cx, f.cy - f.h / 2 - 20, opts)).toBe('drag');
      gv.engine.dragSelect(f.cx + 150, f.cy - 40, {});
      gv.engine.releaseSelect();
      gv.engine.pressSelect(380, 215, opts);
      gv.engine.releaseSelect();
      gv.engine.nudge(7, 0);
      gv.engine.flushNudge();
    };
    if (first === 'pin') {
      gv.engine.pressSelect(200, 200, opts);
      gv.engine.releaseSelect();
      gv.engine.toggleLockSelection();
      await until('the pin committed', settled(gv));
      studentMoves();
      teacherActs();
    } else if (first === 'teacher') {
      teacherActs();
      await until("the teacher's changes committed", settled(gv));
      studentMoves();
    } else {
      studentMoves();
      teacherActs();
    }
    await until('everything settled', settled(an, gv), 15_000);
    if (fault) await control(server(), 'fault', undefined, 'DELETE');
    const third = await online(studentEngine('seed.an', 'u-an'));
    await until('the server fold read', () => ids.every((id) => third.engine.page('pg-1')!.objects.has(id)));
    const folded = wire(third.engine);
    await until('both devices hold the fold', () => JSON.stringify(wire(an.engine)) === JSON.stringify(folded) && JSON.stringify(wire(gv.engine)) === JSON.stringify(folded), 10_000).catch(() => {});
    const log = (await control<{ uid: string; op: Record<string, unknown> }[]>(server(), `boards/brd-lop-toan-12/log`)).filter((e) => e.op.transformObjects);
    expect(log.filter((e) => e.uid === 'u-an')).toHaveLength(first === 'pin' ? 0 : 1);
    expect(log.filter((e) => e.uid === TEACHER.id)).toHaveLength(1);
    expect(wire(an.engine)).toEqual(folded);
    expect(wire(gv.engine)).toEqual(folded);
  });
});
