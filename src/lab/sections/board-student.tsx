// The student board screen on real board engines over scripted sockets:
// a writer in class (draw, undo, ink and size from the tool column) and a
// board after class with three pages (the page strip turns them). What was
// sent is on `window.boardStudentLab` for the browser tests.
import { useEffect, useState } from 'react';
import { FakeBoard } from '@moravine/classroom-kit/board/engine/fake-board';
import { BoardStudent } from '@moravine/classroom-kit/board/screens';
import type { BoardEngine } from '@moravine/classroom-kit/board/engine';
import { ensureCoreRuntime } from '@moravine/classroom-kit/board/core/load';
import { u64 } from '@moravine/classroom-kit/board/model/units';

export interface BoardStudentLab {
  ready: boolean;
  /** AddObject ops the writer's board sent: colour token and size in units. */
  committed(): { id: string; color: string; size: number }[];
  /** Kinds of every op the writer's board sent, in order. */
  sent(): string[];
  /** Strokes on the writer's viewed page now. */
  strokes(): number;
  /** The closed board's viewed page id. */
  reviewPage(): string;
  /** The writer's connection drops. */
  dropNetwork(): void;
  /** The server answers again; false while the board has not tried yet. */
  reconnect(): boolean;
  /** The server settles every op it was sent since the reconnect. */
  settle(): number;
}

declare global {
  interface Window {
    boardStudentLab?: BoardStudentLab;
  }
}

const tick = () => new Promise((r) => setTimeout(r, 0));
const VIEWER = { id: 'u-an', name: 'An Nguyễn' };

export function BoardStudentSection() {
  const [live] = useState(() => new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, pages: ['p1', 'p2'], perm: { writers: ['u-an'] } }));
  const [after] = useState(() => new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, pages: ['r1', 'r2', 'r3'], closed: true }));
  const [engines] = useState(() => ({ live: null as BoardEngine | null, after: null as BoardEngine | null }));
  const [toasts, setToasts] = useState<string[]>([]);

  useEffect(() => {
    let on = true;
    const lab: BoardStudentLab = {
      ready: false,
      committed: () =>
        live.socket
          .ops()
          .flatMap((op) => (op.kind.case === 'addObject' ? [op.kind.value.object] : []))
          .map((o) => ({ id: o?.id ?? '', color: o?.props?.color ?? '', size: o?.props?.size ?? 0 })),
      sent: () => live.socket.ops().map((op) => op.kind.case ?? ''),
      strokes: () => (engines.live ? engines.live.inkCount(engines.live.getState().viewPageId) : -1),
      reviewPage: () => engines.after?.getState().viewPageId ?? '',
      dropNetwork: () => live.socket.serverClose(1006),
      reconnect: () => {
        const s = live.socket;
        if (s.readyState !== 0) return false;
        s.open();
        s.helloOk({ headSeq: u64(live.head()), currentPageId: 'p1', canWrite: true });
        return true;
      },
      settle: () => {
        const ops = live.socket.ops();
        ops.forEach((op, i) => live.socket.ack(op.opId, live.head() + i + 1));
        return ops.length;
      },
    };
    window.boardStudentLab = lab;
    void (async () => {
      // The class view runs on the board core, as in the app.
      await ensureCoreRuntime().catch(() => null);
      await live.online(tick, { canWrite: true });
      await after.online(tick, { canWrite: false });
      while (on && !(engines.live?.writable() && engines.after)) await new Promise((r) => setTimeout(r, 10));
      if (!on) return;
      lab.ready = true;
      document.querySelector('[data-lab-section="board-student"]')?.setAttribute('data-ready', 'true');
    })();
    return () => {
      on = false;
      live.sync.stop();
      after.sync.stop();
      if (window.boardStudentLab === lab) delete window.boardStudentLab;
    };
  }, [live, after, engines]);

  return (
    <div style={{ display: 'grid', gap: 24 }}>
      <div id="board-student-live" style={{ width: 900, height: 520 }}>
        <BoardStudent sync={live.sync} initial={live.init} viewer={VIEWER} leadName="Lan" leadGender="FEMALE" onEngine={(e) => (engines.live = e ?? engines.live)} onToast={(t) => setToasts((l) => [...l, t.text])} />
      </div>
      <div id="board-student-after" style={{ width: 900, height: 600 }}>
        <BoardStudent sync={after.sync} initial={after.init} viewer={VIEWER} onEngine={(e) => (engines.after = e ?? engines.after)} onToast={(t) => setToasts((l) => [...l, t.text])} />
      </div>
      <ul id="board-student-toasts">
        {toasts.map((t, i) => (
          <li key={i}>{t}</li>
        ))}
      </ul>
    </div>
  );
}
