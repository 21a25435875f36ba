// The select tool's handles through the real board core: a corner scales,
// the handle above turns, one object changes with one exact SetProps, a
// text box's size stays within its bounds.

import { beforeAll, describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { CoreRuntime } from '../core/bridge';
import { coreModule } from '../core/test-module';
import type { BObject } from '../model/types';
import { FakeBoard } from './fake-board';
import { useBoardTestClock } from './fake-clock';
import { openedForSelect } from './select-fixture';

useBoardTestClock();

let rt: CoreRuntime;
beforeAll(() => {
  rt = CoreRuntime.fromModule(coreModule())!;
}, 120_000);

const TEACHER = { id: 'u-gv', isTeacher: true };
const rect: BObject = { id: 'r', type: ObjectType.RECT, groupId: '', zKey: 'r', props: { points: [], box: { x: 300, y: 200, w: 200, h: 100 }, color: 'black', size: 2 } };
const text: BObject = { id: 't', type: ObjectType.TEXT, groupId: '', zKey: 't', props: { points: [700, 400], text: 'ab', fontSize: 24, color: 'black' } };

const opened = (objs: BObject[]) =>
  openedForSelect(
    new FakeBoard({ viewer: TEACHER, engine: { core: rt } }),
    objs.map((obj) => ({ obj, uid: TEACHER.id })),
  );

const opts = { tol: 10, rotGap: 28 };
const props = (b: FakeBoard, id: string) => b.engine.page('p1')!.objects.get(id)!.props;

describe('handles through the core', () => {
  it.each<[string, [number, number], string, [number, number], { x: number; y: number; w: number; h: number }]>([
    // A rectangle's corners are its vertices: the vertex drag takes them first.
    ['a corner', [500, 300], 'crosshair', [600, 350], { x: 300, y: 200, w: 300, h: 150 }],
    ['the right edge', [500, 250], 'ew-resize', [560, 250], { x: 300, y: 200, w: 260, h: 100 }],
  ])('%s of one rectangle dragged: a SetProps with the new box, not a TransformObjects', async (_n, at, cursor, to, box) => {
    const b = await opened([rect]);
    b.engine.selectAll();
    expect(b.engine.hoverCursor(...at, opts)).toBe(cursor);
    expect(b.engine.pressSelect(...at, opts)).toBe('drag');
    b.engine.dragSelect(...to, {});
    b.engine.releaseSelect();
    const sent = b.socket.ops();
    expect(sent.map((op) => op.kind.case)).toEqual(['setProps']);
    expect(props(b, 'r').box).toEqual(box);
    b.engine.undoOnce();
    expect(props(b, 'r').box).toEqual(rect.props.box);
  });

  it('the handle above turns the rectangle; undo turns it back', async () => {
    const b = await opened([rect]);
    b.engine.selectAll();
    expect(b.engine.hoverCursor(400, 172, opts)).toBe('grab');
    expect(b.engine.pressSelect(400, 172, opts)).toBe('drag');
    // A quarter turn about the centre (400, 250).
    b.engine.dragSelect(478, 250, {});
    b.engine.releaseSelect();
    expect(props(b, 'r').rotation).toBe(9000);
    b.engine.undoOnce();
    expect(props(b, 'r').rotation).toBe(0);
  });

  it.each<[string, number, number]>([
    ['ten times larger: at most 200', 10, 200],
    ['ten times smaller: at least 8', 0.1, 8],
  ])('a text box scaled %s', async (_n, k, want) => {
    const b = await opened([text]);
    b.engine.selectAll();
    const f = b.engine.selectionFrameNow()!;
    const cx = f.cx - f.w / 2;
    const cy = f.cy - f.h / 2;
    const x1 = f.cx + f.w / 2;
    const y1 = f.cy + f.h / 2;
    expect(b.engine.pressSelect(x1, y1, opts)).toBe('drag');
    b.engine.dragSelect(cx + (x1 - cx) * k, cy + (y1 - cy) * k, {});
    b.engine.releaseSelect();
    expect(props(b, 't').fontSize).toBe(want);
  });
});
