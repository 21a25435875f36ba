// Board input on a real board engine: a touch layer of 600 × 400 px over a
// board of 1200 × 800 units at fit zoom. The engine's board sync talks to a
// scripted socket, or with `?school=<url>&token=<seed token>` to a local
// test school server. What reached the engine, the live frames and the ops
// sent are on `window.boardInputLab` for the browser and window tests; the
// class view is a stand-in that records its gestures.
import { useEffect, useRef } from 'react';
import { fromBinary } from '@bufbuild/protobuf';
import { attachBoardInput, BoardRect, type ViewCommands as BoardView, type InputEngine, type ViewPoint } from '@moravine/classroom-kit/board/input';
import { BoardEngine } from '@moravine/classroom-kit/board/engine';
import { FakeBoard, initPage } from '@moravine/classroom-kit/board/engine/fake-board';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { BoardSync, type SyncSocket } from '@moravine/classroom-kit/board/sync';
import { ClientFrameSchema, type ClientFrame } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import type { SizeName, Tool } from '@moravine/classroom-kit/board/model/vocab';

/** The test school server's class board, its first page and the student's uid. */
const SCHOOL_BOARD = 'brd-lop-toan-12';
const SCHOOL_PAGE = 'pg-1';
const SCHOOL_UID = 'u-an';

const UNITS_PER_PX = 2;

export interface BoardInputLab {
  ready: boolean;
  calls: unknown[][];
  notices: string[];
  /** Wheel events as the web view delivered them, after input handled them. */
  wheels: { deltaY: number; deltaMode: number; ctrlKey: boolean; prevented: boolean }[];
  setTool(tool: Tool): boolean;
  setSize(size: SizeName): boolean;
  setZoom(zoom: number): void;
  /** The AddObject ops sent: id, point count, size. */
  committed(): { id: string; points: number; size: number }[];
  /** Live stroke frames sent. */
  frames(): number;
  /** Own ops the server has not settled yet. */
  pending(): number;
}

declare global {
  interface Window {
    boardInputLab?: BoardInputLab;
  }
}

const tick = () => new Promise((r) => setTimeout(r, 0));

interface LabBoard {
  engine: BoardEngine;
  sync: BoardSync;
  sent: () => ClientFrame[];
  start(): Promise<void>;
}

function scriptedBoard(): LabBoard {
  const board = new FakeBoard({ viewer: { id: SCHOOL_UID, isTeacher: false }, pages: ['p1'] });
  return {
    engine: board.engine,
    sync: board.sync,
    sent: () => board.socket.sent,
    start: () => board.online(tick, { canWrite: true }).then(() => undefined),
  };
}

/** A student's board on a test school server (seed tokens only: this page never ships). */
function schoolBoard(school: string, token: string): LabBoard {
  const sent: ClientFrame[] = [];
  const get = async (path: string) => {
    const res = await fetch(`${school}/edu/collab/boards/${SCHOOL_BOARD}${path}`, {
      headers: { Authorization: `Bearer ${token}`, 'X-Requested-With': 'moravine' },
    });
    if (!res.ok) throw new Error(`collab ${res.status}`);
    return new Uint8Array(await res.arrayBuffer());
  };
  const perm = { writers: [SCHOOL_UID], auto: false, stage: '', version: 0 };
  const socket = (url: string, protocols: string[]): SyncSocket => {
    const ws = new WebSocket(url, protocols);
    const send = ws.send.bind(ws);
    ws.send = (data) => {
      if (data instanceof Uint8Array) sent.push(fromBinary(ClientFrameSchema, data));
      send(data);
    };
    return ws as unknown as SyncSocket;
  };
  const sync = new BoardSync({
    boardId: SCHOOL_BOARD,
    url: `${school.replace(/^http/, 'ws')}/edu/collab`,
    protocols: () => [`bearer.${token}`, 'moravine.collab.v1'],
    fetchOps: (since, limit, page) => get(`/ops?since=${since}&limit=${limit}${page ? `&page=${encodeURIComponent(page)}` : ''}`),
    fetchSnapshot: (page) => get(`/pages/${encodeURIComponent(page)}/snapshot`),
    socket,
    queue: new MemoryQueue(),
    initial: { perm, currentPageId: SCHOOL_PAGE },
  });
  const engine = new BoardEngine({
    sync,
    viewer: { id: SCHOOL_UID, isTeacher: false },
    initial: { id: SCHOOL_BOARD, pages: [initPage(SCHOOL_PAGE, 0), initPage('pg-2', 1)], currentPageId: SCHOOL_PAGE, perm, closed: false },
  });
  return { engine, sync, sent: () => sent, start: async () => sync.start() };
}

function recordingView(calls: unknown[][]): BoardView & { display: ViewPoint } {
  const rec = (name: string) => (...args: unknown[]) => void calls.push([name, ...args]);
  return {
    display: { x: 0, y: 0, zoom: 1 },
    unitsPerPx: UNITS_PER_PX,
    zoomAt: rec('zoomAt'),
    panBy: rec('panBy'),
    pinch: rec('pinch'),
    zoomStep: rec('zoomStep'),
    zoomFit: rec('zoomFit'),
    viewGestureEnd: rec('viewGestureEnd'),
  };
}

export function BoardInputSection() {
  const layer = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = layer.current!;
    const q = new URLSearchParams(location.search);
    const school = q.get('school');
    const board = school ? schoolBoard(school, q.get('token') ?? '') : scriptedBoard();
    const engine = board.engine;
    const calls: unknown[][] = [];
    const view = recordingView(calls);
    const port: InputEngine = {
      ...view,
      get display() {
        return view.display;
      },
      getState: () => engine.getState(),
      beginStroke: (...a) => {
        calls.push(['beginStroke', ...a]);
        return engine.beginStroke(...a);
      },
      moveStrokeBatch: (samples, mods) => {
        // With the kind of event that brought the samples.
        calls.push(['moveStrokeBatch', [...samples], mods, (globalThis as { event?: Event }).event?.type ?? '']);
        engine.moveStrokeBatch(samples, mods);
      },
      endStroke: () => {
        calls.push(['endStroke']);
        engine.endStroke();
      },
      abortStroke: () => {
        calls.push(['abortStroke']);
        engine.abortStroke();
      },
      eraseAt: (x, y) => {
        const r = engine.eraseAt(x, y);
        calls.push(['eraseAt', x, y, r]);
        return r;
      },
      endErase: () => {
        calls.push(['endErase']);
        engine.endErase();
      },
      setTool: (t) => engine.setTool(t),
      pickTool: (t) => engine.pickTool(t),
    };
    const rect = new BoardRect(el);
    const notices: string[] = [];
    const detach = attachBoardInput(el, port, {
      toBoard: (x, y) => {
        const f = rect.toFrac(x, y);
        return { x: view.display.x + (f.u * 1200) / view.display.zoom, y: view.display.y + (f.v * 800) / view.display.zoom };
      },
      toFrac: (x, y) => rect.toFrac(x, y),
      boxSize: () => rect.size(),
      onNotYours: () => notices.push('notYours'),
      onReadonlyTap: () => notices.push('readonly'),
    });
    engine.setUnitsPerCssPx(UNITS_PER_PX);
    const wheels: BoardInputLab['wheels'] = [];
    const onWheel = (e: WheelEvent) => wheels.push({ deltaY: e.deltaY, deltaMode: e.deltaMode, ctrlKey: e.ctrlKey, prevented: e.defaultPrevented });
    el.addEventListener('wheel', onWheel);
    const lab: BoardInputLab = {
      ready: false,
      calls,
      notices,
      wheels,
      setTool: (t) => engine.setTool(t),
      setSize: (s) => engine.setSize(s),
      setZoom: (zoom) => {
        view.display = { ...view.display, zoom };
      },
      committed: () =>
        board
          .sent()
          .flatMap((f) => (f.kind.case === 'op' && f.kind.value.kind.case === 'addObject' ? [f.kind.value.kind.value] : []))
          .map(({ object: o }) => ({ id: o?.id ?? '', points: (o?.props?.points.length ?? 0) / 2, size: o?.props?.size ?? 0 })),
      frames: () => board.sent().filter((f) => f.kind.case === 'strokeProgress').length,
      pending: () => board.sync.getState().pending,
    };
    let live = true;
    engine.bind();
    void (async () => {
      await board.start();
      while (live && !engine.writable()) await new Promise((r) => setTimeout(r, 10));
      if (!live) return;
      lab.ready = true;
      el.dataset.ready = 'true';
    })();
    window.boardInputLab = lab;
    return () => {
      live = false;
      el.removeEventListener('wheel', onWheel);
      detach();
      rect.dispose();
      engine.dispose();
      board.sync.stop();
      if (window.boardInputLab === lab) delete window.boardInputLab;
    };
  }, []);
  return (
    <div
      ref={layer}
      id="board-input-layer"
      aria-label="Board"
      style={{ width: 600, height: 400, touchAction: 'none', background: '#fff', outline: '1px solid #cbd5e1', userSelect: 'none' }}
    />
  );
}
