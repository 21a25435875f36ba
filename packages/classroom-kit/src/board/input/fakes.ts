// Test doubles for board input: a touch layer that records its listeners
// and captures, an engine that records every call, and event builders.

import type { EngineState } from '../engine/types';
import type { MathEditState } from '../math/mathedit';

/** A formula being edited, for states that only ask whether one is open. */
export const OPEN_MATH: MathEditState = { id: 'm1', pageId: 'p1', fresh: true, x: 0, y: 0, color: 'black', fontSize: 56, bold: false, rev: 0, lost: false };
import type { Tool } from '../model/vocab';
import type { InputEnv } from './attach';
import type { InputEngine, InputState, PressAnswer, ViewPoint } from './engine-port';
import type { InputTarget, Listening, PointerLike } from './events';

type Fn = (e: Event) => void;

export class FakeListening implements Listening {
  readonly listeners = new Map<string, Set<Fn>>();
  readonly options = new Map<string, unknown>();

  addEventListener(type: string, fn: EventListener, o?: unknown): void {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(fn as Fn);
    this.options.set(type, o);
  }

  removeEventListener(type: string, fn: EventListener): void {
    this.listeners.get(type)?.delete(fn as Fn);
  }

  count(): number {
    let n = 0;
    for (const s of this.listeners.values()) n += s.size;
    return n;
  }

  fire<E extends object>(type: string, e: E): E {
    for (const fn of this.listeners.get(type) ?? []) fn(e as unknown as Event);
    return e;
  }
}

export class FakeLayer extends FakeListening implements InputTarget {
  style = { cursor: '' };
  readonly captured = new Set<number>();
  /** Capture releases that were refused because capture was already gone. */
  refusedReleases = 0;

  setPointerCapture(id: number): void {
    this.captured.add(id);
  }

  releasePointerCapture(id: number): void {
    if (!this.captured.delete(id)) {
      this.refusedReleases += 1;
      throw new DOMException('no capture', 'NotFoundError');
    }
  }
}

export type Call = [string, ...unknown[]];

export interface FakeEngineOptions {
  state?: Partial<InputState>;
  /** The view; null = not ready. */
  display?: ViewPoint | null;
  unitsPerPx?: number;
  press?: PressAnswer;
  erase?: 'erased' | 'notYours' | 'none';
  begin?: boolean;
  laser?: boolean;
  hoverCursor?: string;
}

const BASE_STATE: InputState = {
  tool: 'pen',
  canWrite: true,
  canLaser: false,
  leads: false,
  closed: false,
  kind: 'board',
  textEdit: null,
  mathEdit: null,
  selection: [],
  selectedId: null,
};

/** An engine with every command input may call, recording each call. */
export function fakeEngine(o: FakeEngineOptions = {}) {
  const calls: Call[] = [];
  const state: InputState & Partial<EngineState> = { ...BASE_STATE, ...o.state };
  const rec =
    <R>(name: string, answer: R) =>
    (...args: unknown[]): R => {
      calls.push([name, ...args]);
      return answer;
    };
  const engine = {
    display: o.display === undefined ? { x: 0, y: 0, zoom: 1 } : o.display,
    unitsPerPx: o.unitsPerPx ?? 1,
    getState: () => state,
    beginStroke: rec('beginStroke', o.begin ?? true),
    moveStrokeBatch: (samples: readonly number[], mods?: unknown) => {
      calls.push(['moveStrokeBatch', [...samples], mods]);
    },
    endStroke: rec('endStroke', undefined),
    abortStroke: rec('abortStroke', undefined),
    eraseAt: rec('eraseAt', o.erase ?? 'erased'),
    endErase: rec('endErase', undefined),
    setTool: (t: Tool) => {
      calls.push(['setTool', t]);
      state.tool = t;
      return true;
    },
    pickTool: (t: Tool) => {
      calls.push(['pickTool', t]);
      state.tool = t;
      return true;
    },
    pressSelect: rec('pressSelect', o.press ?? 'drag'),
    dragSelect: rec('dragSelect', undefined),
    releaseSelect: rec('releaseSelect', undefined),
    cancelGestures: rec('cancelGestures', undefined),
    hoverCursor: rec('hoverCursor', o.hoverCursor ?? ''),
    nudge: rec('nudge', true),
    selectAll: rec('selectAll', undefined),
    clearSelection: rec('clearSelection', undefined),
    deleteSelected: rec('deleteSelected', undefined),
    duplicateSelection: rec('duplicateSelection', undefined),
    reorderSelection: rec('reorderSelection', undefined),
    tapText: rec('tapText', 'new' as const),
    finishText: rec('finishText', undefined),
    tapMath: rec('tapMath', 'new' as const),
    finishMath: rec('finishMath', undefined),
    editMathAt: rec('editMathAt', true),
    editSelectedMath: rec('editSelectedMath', true),
    insertMathHere: rec('insertMathHere', true),
    zoomAt: rec('zoomAt', undefined),
    panBy: rec('panBy', undefined),
    pinch: rec('pinch', undefined),
    zoomStep: rec('zoomStep', undefined),
    zoomFit: rec('zoomFit', undefined),
    viewGestureEnd: rec('viewGestureEnd', undefined),
    laserDown: rec('laserDown', o.laser ?? true),
    laserMove: rec('laserMove', undefined),
    laserUp: rec('laserUp', undefined),
    spotlightHere: rec('spotlightHere', undefined),
    pointerHover: rec('pointerHover', undefined),
    pointerLeave: rec('pointerLeave', undefined),
    undoOnce: rec('undoOnce', undefined),
    redoOnce: rec('redoOnce', undefined),
    goPrev: rec('goPrev', undefined),
    goNext: rec('goNext', undefined),
  } satisfies Required<InputEngine>;
  const names = (): string[] => calls.map((c) => c[0]);
  const of = (name: string): Call[] => calls.filter((c) => c[0] === name);
  return { engine, state, calls, names, of, clear: () => void (calls.length = 0) };
}

/** A clock the env and the event stamps share. */
export function fakeEnv(o: { dpr?: number; trace?: boolean } = {}) {
  const clock = { t: 10_000 };
  const traces: unknown[] = [];
  const window = new FakeListening();
  const env: InputEnv = {
    window,
    now: () => clock.t,
    devicePixelRatio: () => o.dpr ?? 1,
    trace: o.trace ? (t) => traces.push(t) : null,
  };
  return { env, clock, window, traces };
}

export interface PointerInit extends Partial<Omit<PointerLike, 'getCoalescedEvents'>> {
  coalesced?: Partial<PointerLike>[] | null;
}

/** A pointer event; `prevented` tells whether its default was prevented. */
export function pointer(init: PointerInit, stamp: number) {
  const e = {
    pointerId: 1,
    pointerType: 'mouse',
    isPrimary: true,
    button: 0,
    buttons: 1,
    clientX: 0,
    clientY: 0,
    pressure: 0.5,
    width: 1,
    timeStamp: stamp,
    shiftKey: false,
    altKey: false,
    prevented: false,
    preventDefault() {
      e.prevented = true;
    },
    ...init,
  } as PointerLike & { prevented: boolean; coalesced?: unknown };
  const list = init.coalesced;
  delete e.coalesced;
  if (list !== null) {
    e.getCoalescedEvents = () => (list ?? []).map((c) => ({ ...e, ...c }) as PointerLike);
  }
  return e;
}
