// The board canvas on a real board engine over a scripted socket: a
// student who may write, on an 800 px wide frame. What was sent, the
// painted pixels and a way to play the teacher's view frames are on
// `window.boardCanvasLab` for the browser tests.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { FakeBoard } from '@moravine/classroom-kit/board/engine/fake-board';
import { boardCoreRuntime, ensureCoreRuntime } from '@moravine/classroom-kit/board/core/load';
import { BoardCanvas } from '@moravine/classroom-kit/board/canvas';
import { paintTimesOf } from '@moravine/classroom-kit/board/canvas/surface';
import type { FrameTimesSummary } from '@moravine/classroom-kit/board/render/frame-times';
import type { BoardEngine } from '@moravine/classroom-kit/board/engine';
import { ops } from '@moravine/classroom-kit/board/model/ops';
import type { Background } from '@moravine/classroom-kit/board/model/background';
import type { BObject } from '@moravine/classroom-kit/board/model/types';
import { everyKindObjects, everyKindPage, shifted, styledTextObjects } from './board-canvas-kinds';

export interface BoardCanvasLab {
  ready: boolean;
  /** AddObject ops sent: id and point count. */
  committed(): { id: string; points: number }[];
  /** Pixels of the static layer that are not transparent inside a CSS box of the frame. */
  inked(x: number, y: number, w: number, h: number): number;
  view(): { x: number; y: number; zoom: number };
  /** The teacher's live view frame for the viewed page. */
  teacherView(x: number, y: number, zoom: number): void;
  ui(): unknown;
  /** The teacher adds one object of every kind to the viewed page; answers how many. */
  everyKind(): number;
  /** The teacher sets the viewed page's background ("chalk_green_lines"). */
  background(name: Background): void;
  /** The teacher adds text boxes in italic, bold, both and mixed runs; answers how many. */
  styledText(): number;
  /** The teacher adds copy `copy` of a page of `copies` of every kind; answers how many objects that page has. */
  benchPage(copies: number, copy: number): number;
  /** The teacher moves the `i`-th object of that page a little (back again on the next turn); answers its type. */
  nudge(i: number): number;
  /** The 2D painter's paint times. */
  paintTimes(): FrameTimesSummary | null;
}

declare global {
  interface Window {
    boardCanvasLab?: BoardCanvasLab;
  }
}

const tick = () => new Promise((r) => setTimeout(r, 0));

function Board({ engine }: { engine: BoardEngine }) {
  const state = useSyncExternalStore(engine.subscribe, engine.getState);
  return <BoardCanvas engine={engine} state={state} student />;
}

// The section shows the Canvas 2D board (its tests read the static layer)
// unless the address asks for a renderer.
function pinRenderer(): void {
  try {
    if (!new URLSearchParams(location.search).has('boardRender')) localStorage.setItem('moravine.boardRender', '2d');
  } catch {
    // No storage: the board opens on its default.
  }
}

export function BoardCanvasSection() {
  pinRenderer();
  const [board, setBoard] = useState<FakeBoard | null>(null);
  useEffect(() => {
    let live = true;
    let made: FakeBoard | null = null;
    let lab: BoardCanvasLab | null = null;
    void (async () => {
      // The class view runs on the board core: zoom and the mini map need it.
      await ensureCoreRuntime().catch(() => null);
      if (!live) return;
      const b = (made = new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, pages: ['p1', 'p2'], engine: { viewCore: boardCoreRuntime() ?? false } }));
      const engine = b.engine;
      engine.bind();
      lab = labOf(b);
      window.boardCanvasLab = lab;
      setBoard(b);
      await b.online(tick, { canWrite: true });
      while (live && !(engine.writable() && engine.getState().viewUi.ready)) await new Promise((r) => setTimeout(r, 10));
      if (!live) return;
      lab.ready = true;
      document.querySelector('[data-lab-section="board-canvas"]')?.setAttribute('data-ready', 'true');
    })();
    return () => {
      live = false;
      made?.engine.dispose();
      made?.sync.stop();
      if (lab && window.boardCanvasLab === lab) delete window.boardCanvasLab;
    };
  }, []);
  return <div style={{ width: 800 }}>{board && <Board engine={board.engine} />}</div>;
}

function labOf(board: FakeBoard): BoardCanvasLab {
  const engine = board.engine;
  let bench: BObject[] = [];
  return {
    ready: false,
    committed: () =>
      board.socket
        .ops()
        .flatMap((op) => (op.kind.case === 'addObject' ? [op.kind.value.object] : []))
        .map((o) => ({ id: o?.id ?? '', points: (o?.props?.points.length ?? 0) / 2 })),
    inked: (x, y, w, h) => {
      const c = document.querySelector<HTMLCanvasElement>('[data-lab-section="board-canvas"] .board__layer--static')!;
      const k = c.width / c.getBoundingClientRect().width;
      const data = c.getContext('2d')!.getImageData(Math.round(x * k), Math.round(y * k), Math.max(1, Math.round(w * k)), Math.max(1, Math.round(h * k))).data;
      let n = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i]! > 0) n++;
      return n;
    },
    view: () => ({ ...engine.display }),
    teacherView: (x, y, zoom) =>
      board.socket.push({
        case: 'viewProgress',
        value: { pageId: engine.getState().viewPageId, view: { x: Math.round(x * 10), y: Math.round(y * 10), zoom: Math.round(zoom * 1000) }, sentMs: BigInt(Date.now()), uid: 'u-gv' },
      }),
    ui: () => ({ ...engine.getState().viewUi, writable: engine.writable() }),
    everyKind: () => {
      const pageId = engine.getState().viewPageId;
      const list = everyKindObjects();
      list.forEach((o) => board.play(ops.addObject(pageId, o), 'u-gv'));
      return list.length;
    },
    background: (name) => void board.play(ops.setPageBackground(engine.getState().viewPageId, name), 'u-gv'),
    styledText: () => {
      const pageId = engine.getState().viewPageId;
      const list = styledTextObjects();
      list.forEach((o) => board.play(ops.addObject(pageId, o), 'u-gv'));
      return list.length;
    },
    benchPage: (copies, copy) => {
      const pageId = engine.getState().viewPageId;
      bench = everyKindPage(copies);
      bench.filter((o) => o.id.endsWith(`-${copy}`)).forEach((o) => board.play(ops.addObject(pageId, o), 'u-gv'));
      return bench.length;
    },
    nudge: (i) => {
      const o = bench[i % bench.length]!;
      const d = Math.floor(i / bench.length) % 2 === 0 ? 3 : -3;
      const now = engine.page()?.objects.get(o.id)?.props ?? o.props;
      board.play(ops.setProps(engine.getState().viewPageId, o.id, shifted(now, d, d)), 'u-gv');
      return o.type;
    },
    paintTimes: () => {
      const figure = document.querySelector('[data-lab-section="board-canvas"] .board__figure');
      return figure ? paintTimesOf(figure) : null;
    },
  };
}
