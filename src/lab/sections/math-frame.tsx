// The formula editor frame on a student's board engine over a scripted
// socket: the lab opens a formula with the formula module, turns it into
// a column calculation, and reads back what the engine sent. Its handle is
// `window.mathFrameLab` for the browser tests.
import { useEffect, useState } from 'react';
import { FakeBoard } from '@moravine/classroom-kit/board/engine/fake-board';
import { BoardStudent } from '@moravine/classroom-kit/board/screens';
import type { BoardEngine } from '@moravine/classroom-kit/board/engine';
import type { EditCommand } from '@moravine/classroom-kit/board/math/edit-record';
import { ensureCoreRuntime } from '@moravine/classroom-kit/board/core/load';

export interface MathFrameLab {
  ready: boolean;
  /** Opens a new formula at a board point, writes the LaTeX and runs the commands. */
  open(at: { x: number; y: number }, latex: string, commands: EditCommand[]): boolean;
  /** The open formula's LaTeX, or null when none is open. */
  latex(): string | null;
  /** The formula runs the board sent. */
  sentMath(): string[];
}

declare global {
  interface Window {
    mathFrameLab?: MathFrameLab;
  }
}

const tick = () => new Promise((r) => setTimeout(r, 0));
const VIEWER = { id: 'u-an', name: 'An Nguyễn' };

export function MathFrameSection() {
  const [board] = useState(() => new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, pages: ['p1'], perm: { writers: ['u-an'] } }));
  const [engine] = useState(() => ({ e: null as BoardEngine | null }));

  useEffect(() => {
    let on = true;
    const lab: MathFrameLab = {
      ready: false,
      open: (at, latex, commands) => {
        const e = engine.e;
        if (!e || e.tapMath(at.x, at.y) !== 'new') return false;
        e.mathExec({ cmd: 'setLatex', latex });
        for (const c of commands) e.mathExec(c);
        return e.mathOutput() !== null;
      },
      latex: () => engine.e?.mathOutput()?.latex ?? null,
      sentMath: () =>
        board.socket
          .ops()
          .flatMap((op) => (op.kind.case === 'addObject' || op.kind.case === 'setProps' ? [op.kind.case === 'addObject' ? op.kind.value.object?.props : op.kind.value.props] : []))
          .flatMap((p) => p?.runs?.items ?? [])
          .flatMap((r) => (r.math ? [r.math] : [])),
    };
    window.mathFrameLab = lab;
    void (async () => {
      await ensureCoreRuntime().catch(() => null);
      await board.online(tick, { canWrite: true });
      while (on && !engine.e?.writable()) await new Promise((r) => setTimeout(r, 10));
      engine.e?.warmMath();
      while (on && !engine.e?.getState().mathOn) await new Promise((r) => setTimeout(r, 10));
      if (!on) return;
      lab.ready = true;
      document.querySelector('[data-lab-section="math-frame"]')?.setAttribute('data-ready', 'true');
    })();
    return () => {
      on = false;
      board.sync.stop();
      if (window.mathFrameLab === lab) delete window.mathFrameLab;
    };
  }, [board, engine]);

  return (
    <div id="math-frame-board" style={{ width: 1000, height: 600 }}>
      <BoardStudent sync={board.sync} initial={board.init} viewer={VIEWER} onEngine={(e) => (engine.e = e ?? engine.e)} />
    </div>
  );
}
