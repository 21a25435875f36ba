// The demo school's teacher writes a formula on the class board, so that a
// student in `make run` sees one laid out by the formula engine.
import { create } from '@bufbuild/protobuf';
import { ObjectType, OpSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardState } from '../collab/board-state';
import type { Ports } from './common';
import type { ClassSession, World } from '../world';

export const DEMO_FORMULA_ID = 'demo-formula';
export const DEMO_FORMULA_LATEX = 'x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}';
// The engine's text form of the formula, stored with the run.
export const DEMO_FORMULA_TEXT = 'x_(1,2) = (-b±√Δ)/(2a)';
const LABEL = 'Công thức nghiệm: ';

const written = new WeakSet<BoardState>();

/** Once per class board: a text box with a formula run on its first page. */
export function demoTeacherWritesFormula(c: { world: World; collab: Ports['collab'] }, s: ClassSession, board: BoardState): void {
  if (written.has(board)) return;
  const teacherId = c.world.subjectOfSession(s.id)?.teacherIds[0];
  const teacher = teacherId ? c.world.accounts.get(teacherId) : undefined;
  const pageId = board.pages.keys().next().value;
  if (!teacher || pageId === undefined || !c.collab) return;
  written.add(board);
  const color = '#1f2a44';
  const op = create(OpSchema, {
    opId: `demo-${board.id}-formula`,
    pageId,
    kind: {
      case: 'addObject',
      value: {
        object: {
          id: DEMO_FORMULA_ID,
          type: ObjectType.TEXT,
          zKey: 'zz-demo',
          props: {
            color,
            fontSize: 40,
            points: [1200, 1400],
            text: LABEL + DEMO_FORMULA_TEXT,
            runs: { items: [{ text: LABEL, color, fontSize: 40 }, { text: DEMO_FORMULA_TEXT, color, fontSize: 40, math: DEMO_FORMULA_LATEX }] },
          },
        },
      },
    },
  });
  c.collab.commit(board, op, teacher, true, { flushOnly: false, skewMs: 0 });
}
