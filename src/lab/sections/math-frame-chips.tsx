// The formula editor frame's chips and the unsaved formula views on a
// student's board engine with a scripted formula module (which can hand
// the in-place editor any chips): the lab opens a column calculation with
// the chips asked for, shows unsaved formulas for a level, and records what
// the frame sent. Its handle is `window.mathChipsLab` for the browser tests.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { FakeBoard } from '@moravine/classroom-kit/board/engine/fake-board';
import { BoardCanvas } from '@moravine/classroom-kit/board/canvas';
import type { BoardEngine } from '@moravine/classroom-kit/board/engine';
import type { EditChip, EditCommand } from '@moravine/classroom-kit/board/math/edit-record';
import { FakeMath, memoryStore } from '@moravine/classroom-kit/board/math/fake-math';
import type { MathUiLevel, MathUnsaved } from '@moravine/classroom-kit/board/math/mathedit';

export interface MathChipsLab {
  ready: boolean;
  /** Opens a column calculation in place whose outputs carry these chips. */
  open(chips: Omit<EditChip, 'x' | 'y' | 'w' | 'h'>[]): boolean;
  /** The commands the open formula's session got. */
  commands(): EditCommand[];
  /** Shows these unsaved formulas to a student of this grade and level. */
  unsaved(items: Pick<MathUnsaved, 'id' | 'reason' | 'latex'>[], grade: number, level: MathUiLevel): void;
  /** What the unsaved views asked of the engine: [id, act]. */
  acts(): [string, string][];
}

declare global {
  interface Window {
    mathChipsLab?: MathChipsLab;
  }
}

const tick = () => new Promise((r) => setTimeout(r, 0));

function Board({ engine, unsaved }: { engine: BoardEngine; unsaved: MathUnsaved[] }) {
  const state = useSyncExternalStore(engine.subscribe, engine.getState);
  return <BoardCanvas engine={engine} state={unsaved.length ? { ...state, mathUnsaved: [...state.mathUnsaved, ...unsaved] } : state} student />;
}

export function MathFrameChipsSection() {
  const [engine, setEngine] = useState<BoardEngine | null>(null);
  const [unsaved, setUnsaved] = useState<MathUnsaved[]>([]);

  useEffect(() => {
    let on = true;
    const math = new FakeMath();
    const board = new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, pages: ['p1'], perm: { writers: ['u-an'] }, engine: { viewCore: false, mathRuntime: math, mathStore: memoryStore() } });
    const e = board.engine;
    e.bind();
    const acts: [string, string][] = [];
    // The views' buttons are recorded, and a dropped formula leaves as the engine would drop it.
    e.mathUnsavedAct = (id, act) => {
      acts.push([id, act]);
      if (act === 'drop') setUnsaved((l) => l.filter((u) => u.id !== id));
    };
    const lab: MathChipsLab = {
      ready: false,
      open: (chips) => {
        if (e.tapMath(500, 400) !== 'new') return false;
        e.mathExec({ cmd: 'setLatex', latex: '4782+8596' });
        math.last.chips = chips.map((c) => ({ ...c, x: 0, y: 0, w: 0, h: 0 }));
        e.mathExec({ cmd: 'toColumn' });
        return e.mathOutput()?.calc != null;
      },
      commands: () => [...math.last.commands],
      unsaved: (items, grade, level) => {
        e.setMathContext({ grade });
        e.setMathLevel(level);
        setUnsaved(items.map((u, i) => ({ pageId: e.getState().viewPageId, x: 200 + 500 * i, y: 200, color: 'black', fontSize: 56, bold: false, text: u.latex, ...u })));
      },
      acts: () => [...acts],
    };
    window.mathChipsLab = lab;
    setEngine(e);
    void (async () => {
      await board.online(tick, { canWrite: true });
      while (on && !e.writable()) await new Promise((r) => setTimeout(r, 10));
      if (!on) return;
      lab.ready = true;
      document.querySelector('[data-lab-section="math-frame-chips"]')?.setAttribute('data-ready', 'true');
    })();
    return () => {
      on = false;
      e.dispose();
      board.sync.stop();
      if (window.mathChipsLab === lab) delete window.mathChipsLab;
    };
  }, []);

  return (
    <div>
      <button type="button" data-tool="math">
        Công thức
      </button>
      <div id="math-chips-board" style={{ width: 1000, height: 600 }}>
        {engine && <Board engine={engine} unsaved={unsaved} />}
      </div>
    </div>
  );
}
