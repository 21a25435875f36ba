// The formula box's view of the board engine: the engine's own operations,
// bound to the formula that was open when the box was made, so that a box
// that lingers for one render after its formula closed cannot act on the next.

import type { MathBoxHost, MathBoxState } from '../math/box/host';
import type { MathUiLevel } from '../math/mathedit';
import type { BoardEngine } from './engine';

type Engine = Pick<
  BoardEngine,
  | 'getState' | 'mathExec' | 'mathRejected' | 'mathUndoStep' | 'finishMath' | 'cancelMath' | 'deleteEditingMath'
  | 'noteMath' | 'mathGrade' | 'mathFamily' | 'typingNow' | 'inlineHost'
>;

export function mathBoxHost(engine: Engine): MathBoxHost {
  const openId = engine.getState().mathEdit?.id ?? null;
  const mine = () => openId !== null && engine.getState().mathEdit?.id === openId;
  return {
    mathExec: (command) => (mine() ? engine.mathExec(command) : null),
    mathRejected: () => (mine() ? engine.mathRejected() : null),
    mathUndoStep: (dir) => void (mine() && engine.mathUndoStep(dir < 0 ? 'undo' : 'redo')),
    finishMath: () => void (openId !== null && engine.finishMath(openId)),
    cancelMath: () => void (mine() && engine.cancelMath()),
    deleteEditingMath: () => void (mine() && engine.deleteEditingMath()),
    noteMath: (kind) => engine.noteMath(kind),
    mathGrade: () => engine.mathGrade(),
    mathFamily: () => engine.mathFamily(),
    typingNow: () => {
      const t = engine.typingNow();
      return { language: t.language, label: t.label };
    },
    getState: (): MathBoxState => {
      const s = engine.getState();
      const e = mine() ? s.mathEdit : null;
      const inText = !!e && engine.inlineHost() !== null;
      return {
        id: e?.id ?? null,
        isNew: !!e?.fresh,
        inText,
        canDelete: !!e && !e.fresh && !inText,
        unsaved: openId !== null && s.mathUnsaved.some((u) => u.id === openId),
      };
    },
  };
}

/** The band the box is drawn for: the level set for the viewer, else the grade's. */
export function boxBand(level: MathUiLevel | null, grade: number): MathUiLevel {
  if (level) return level;
  if (grade >= 1 && grade <= 2) return 'G1_2';
  if (grade >= 3 && grade <= 5) return 'G3_5';
  return 'G6_12';
}
