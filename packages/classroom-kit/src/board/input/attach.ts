// Turns what the hand does on the board's touch layer into engine calls:
// strokes, the eraser, selection, text and formula taps, the laser, pans
// and zooms of the student's own view. No state of its own beyond the
// gesture in progress; everything runs synchronously in event order.

import type { InkTrace } from '../core/ink-diag';
import { inkConfig, recordInkTrace } from '../core/ink-diag';
import { isPalmContact, palmAfterPen } from '../points/palm';
import { pressureScale } from '../points/pressure';
import { HANDLE_PX, HANDLE_TOUCH_PX, ROT_GAP_PX } from './constants';
import type { Drag, Pinch, StrokeSamples } from './drag';
import { isZoomed, unitsPerPx, type FracPoint, type InputEngine } from './engine-port';
import { eventTime } from './event-time';
import type { GestureLike, InputTarget, KeyEventLike, Listening, PointerLike, WheelEventLike } from './events';
import { GridProbe } from './grid-probe';
import { secondFinger } from './second-finger';
import { isTextField } from './text-field';
import { wheelAct } from './wheel';

export interface InputCallbacks {
  /** Screen point to board units under the current view. */
  toBoard(clientX: number, clientY: number): { x: number; y: number };
  /** Screen point to fractions of the board frame. */
  toFrac?(clientX: number, clientY: number): FracPoint;
  /** The board frame's size in CSS px. */
  boxSize?(): { width: number; height: number };
  /** The eraser touched somebody else's object (at most once per drag). */
  onNotYours?(): void;
  /** A tap on a board the student may not write on. */
  onReadonlyTap?(): void;
  /** The first selected object after a press of the select tool. */
  onSelect?(id: string | null): void;
  /** A press on the board: keyboard focus goes to the board frame. */
  onFocus?(): void;
  /**
   * Runs the engine call that begins or moves the own stroke; the canvas
   * paints its live layer straight after it, so that the ink is there in
   * the frame the event arrived for.
   */
  inking?<T>(run: () => T): T;
}

export interface InputEnv {
  window: Listening;
  /** The monotonic page clock. */
  now(): number;
  devicePixelRatio(): number;
  /** Where a mouse stroke's raw trace goes; null when tracing is off. */
  trace: ((t: InkTrace) => void) | null;
}

export function defaultInputEnv(): InputEnv {
  return {
    window: globalThis as unknown as Listening,
    now: () => performance.now(),
    devicePixelRatio: () => globalThis.devicePixelRatio || 1,
    trace: inkConfig().trace ? recordInkTrace : null,
  };
}

const NO_FRAC: FracPoint = { u: 0, v: 0 };

/** Samples remembered per stroke to tell a raw update's from the pointer move repeating it. */
const TAKEN_KEPT = 32;

const sampleKey = (c: PointerLike): string => `${c.timeStamp}|${c.clientX}|${c.clientY}`;

/** A sample the stroke has had already, or one older than its newest. */
const hadSample = (d: StrokeSamples, c: PointerLike): boolean => c.timeStamp < d.lastStamp || d.taken.includes(sampleKey(c));

function takeSample(d: StrokeSamples, c: PointerLike): void {
  d.lastStamp = c.timeStamp;
  d.taken.push(sampleKey(c));
  if (d.taken.length > TAKEN_KEPT) d.taken.shift();
}

/** Registers the board's listeners; the answer removes every one of them. */
export function attachBoardInput(el: InputTarget, engine: InputEngine, cb: InputCallbacks, env: InputEnv = defaultInputEnv()): () => void {
  let drag: Drag | null = null;
  let pinch: Pinch | null = null;
  const touches = new Map<number, FracPoint>();
  const ignored = new Set<number>();
  let spaceHeld = false;
  let lastPenAt = -Infinity;
  const grid = new GridProbe();
  let trace: InkTrace | null = null;
  let cursorBeforePan = '';
  let gestureScale = 1;
  /** Pointer types the web view has sent raw updates for. */
  const rawTypes = new Set<string>();

  const timeOf = (stamp: number): number => eventTime(stamp, env.now());
  const frac = (x: number, y: number): FracPoint => cb.toFrac?.(x, y) ?? NO_FRAC;
  const mods = (e: PointerLike) => ({ shift: e.shiftKey, alt: e.altKey });
  const inking = <T>(run: () => T): T => (cb.inking ? cb.inking(run) : run());

  const capture = (e: PointerLike): void => {
    e.preventDefault();
    try {
      el.setPointerCapture(e.pointerId);
    } catch {
      // A pointer already gone cannot be captured; the gesture goes on uncaptured.
    }
  };

  const startPan = (e: PointerLike, t: number, at?: FracPoint): void => {
    if (drag) finish(false, true);
    capture(e);
    const f = at ?? frac(e.clientX, e.clientY);
    cursorBeforePan = el.style.cursor;
    el.style.cursor = 'grabbing';
    drag = { kind: 'pan', pointerId: e.pointerId, touch: e.pointerType === 'touch', at: t, u: f.u, v: f.v };
  };

  const startPinch = (a: number, b: number): boolean => {
    const a0 = touches.get(a);
    const b0 = touches.get(b);
    const view = engine.display;
    if (!a0 || !b0 || !view || !engine.pinch) return false;
    pinch = { a, b, start: { ...view }, a0, b0 };
    return true;
  };

  /** Ends the gesture: a release, a cancel, or the press or button-less move that found it still recorded. */
  const finish = (cancelled: boolean, releaseCapture: boolean): void => {
    const d = drag;
    if (!d) return;
    drag = null;
    if (d.kind === 'pan') el.style.cursor = cursorBeforePan;
    if (d.kind === 'stroke' && trace && !cancelled) env.trace?.(trace);
    if (d.kind === 'stroke') trace = null;
    if (releaseCapture) {
      try {
        el.releasePointerCapture(d.pointerId);
      } catch {
        // Capture was already lost.
      }
    }
    switch (d.kind) {
      case 'pan':
        engine.viewGestureEnd?.();
        break;
      case 'erase':
        engine.endErase();
        break;
      case 'select':
        if (cancelled) engine.cancelGestures?.();
        else engine.releaseSelect?.();
        break;
      case 'laser':
        engine.laserUp?.();
        break;
      case 'stroke':
        engine.endStroke();
        break;
    }
  };

  /** The finger rules; true when the press is used up here. */
  const fingerConsumed = (e: PointerLike, t: number): boolean => {
    const id = e.pointerId;
    if (isPalmContact(e.width)) {
      ignored.add(id);
      return true;
    }
    touches.set(id, frac(e.clientX, e.clientY));
    // A third finger during a pinch, or a finger while the mouse or pen draws.
    if (pinch || (drag && !drag.touch)) {
      ignored.add(id);
      return true;
    }
    let other: number | null = null;
    for (const k of touches.keys()) {
      if (k !== id && !ignored.has(k)) {
        other = k;
        break;
      }
    }
    if (other !== null) {
      const rule = secondFinger(drag, other, t);
      if (rule.act === 'ignore') {
        ignored.add(id);
        return true;
      }
      const d = drag;
      drag = null;
      if (rule.end === 'abortStroke') {
        trace = null;
        engine.abortStroke();
      } else if (rule.end === 'cancelSelect') engine.cancelGestures?.();
      else if (rule.end === 'endPan' && d?.kind === 'pan') {
        el.style.cursor = cursorBeforePan;
        engine.viewGestureEnd?.();
      }
      if (!startPinch(other, id)) ignored.add(id);
      return true;
    }
    if (!e.isPrimary) {
      ignored.add(id);
      return true;
    }
    return false;
  };

  const onDown = (ev: Event): void => {
    const e = ev as unknown as PointerLike;
    const s = engine.getState();
    const t = timeOf(e.timeStamp);
    const type = e.pointerType;
    const touch = type === 'touch';
    const editing = s.textEdit !== null || s.mathEdit !== null;
    if (!editing && !(s.canWrite && (s.tool === 'text' || s.tool === 'math'))) cb.onFocus?.();

    if (type === 'mouse' && e.button === 1) {
      if (!drag) startPan(e, t);
      return;
    }
    if (type === 'mouse' && e.button !== 0) return;
    if (type === 'pen') lastPenAt = t;
    else if (touch && palmAfterPen(t, lastPenAt)) {
      ignored.add(e.pointerId);
      return;
    }
    if (touch && fingerConsumed(e, t)) return;

    if (s.textEdit !== null && (s.tool !== 'text' || !s.canWrite)) {
      engine.finishText?.();
      return;
    }
    if (s.mathEdit !== null && (s.tool !== 'math' || !s.canWrite)) {
      // A formula edited in place finishes as its focus leaves, where a broken source is kept open.
      if (!s.mathEdit.direct || !s.canWrite) engine.finishMath?.();
      return;
    }
    if (spaceHeld && !touch) {
      startPan(e, t);
      return;
    }
    if (!s.canWrite && !(s.canLaser && s.tool === 'laser')) {
      if (isZoomed(engine) && !drag) startPan(e, t);
      else cb.onReadonlyTap?.();
      return;
    }
    const p = cb.toBoard(e.clientX, e.clientY);
    // Its pointer up was lost: finish it as if it had ended.
    if (drag) finish(false, true);
    if (type === 'mouse') grid.observe(e.clientX, e.clientY);
    press(e, s.tool, p, t);
  };

  const press = (e: PointerLike, tool: string, p: { x: number; y: number }, t: number): void => {
    const touch = e.pointerType === 'touch';
    const base = { pointerId: e.pointerId, touch, at: t };
    const upp = unitsPerPx(engine);
    switch (tool) {
      case 'hand':
        startPan(e, t, cb.toFrac ? undefined : { u: 0.5, v: 0.5 });
        return;
      case 'eraser': {
        capture(e);
        const told = engine.eraseAt(p.x, p.y) === 'notYours';
        drag = { kind: 'erase', ...base, toldNotYours: told };
        if (told) cb.onNotYours?.();
        return;
      }
      case 'math':
        e.preventDefault();
        engine.tapMath?.(p.x, p.y);
        return;
      case 'text':
        // The new text box keeps the focus.
        e.preventDefault();
        engine.tapText?.(p.x, p.y);
        return;
      case 'select': {
        const tol = (touch ? HANDLE_TOUCH_PX : HANDLE_PX) * upp;
        const r = engine.pressSelect?.(p.x, p.y, { shift: e.shiftKey, tol, rotGap: ROT_GAP_PX * upp }) ?? 'none';
        const st = engine.getState();
        cb.onSelect?.(st.selection[0] ?? st.selectedId ?? null);
        if (r === 'drag' || r === 'marquee') {
          capture(e);
          drag = { kind: 'select', ...base, marquee: r === 'marquee' };
        }
        return;
      }
      case 'laser':
        if (!engine.laserDown?.(p.x, p.y)) return;
        capture(e);
        drag = { kind: 'laser', ...base, toldNotYours: false };
        return;
      case 'pen':
      case 'highlight':
      case 'shape': {
        const mouse = e.pointerType === 'mouse';
        const dpr = env.devicePixelRatio();
        const step = mouse ? grid.step(dpr) : 0;
        if (!inking(() => engine.beginStroke(p.x, p.y, pressureScale(e.pointerType, e.pressure), touch, { grid: step, t }))) return;
        capture(e);
        drag = { kind: 'stroke', ...base, toldNotYours: false, raw: rawTypes.has(e.pointerType), lastStamp: -Infinity, taken: [] };
        trace =
          mouse && env.trace
            ? { pointerType: e.pointerType, dpr, grid: step, unitsPerPx: upp, events: [e.clientX, e.clientY, t] }
            : null;
        return;
      }
      default:
        return;
    }
  };

  const onMove = (ev: Event): void => {
    const e = ev as unknown as PointerLike;
    const id = e.pointerId;
    const type = e.pointerType;
    const t = timeOf(e.timeStamp);
    if (type === 'pen') lastPenAt = t;
    else if (type === 'touch' && touches.has(id)) touches.set(id, frac(e.clientX, e.clientY));
    if (pinch && (id === pinch.a || id === pinch.b)) {
      const a1 = touches.get(pinch.a);
      const b1 = touches.get(pinch.b);
      if (a1 && b1) engine.pinch?.(pinch.start, pinch.a0, pinch.b0, a1, b1);
      return;
    }
    if (type === 'mouse') grid.observe(e.clientX, e.clientY);
    if (!drag) {
      if (type !== 'touch') hover(e);
      return;
    }
    if (drag.pointerId !== id) return;
    // Released somewhere the page did not hear.
    if (type === 'mouse' && e.buttons === 0) {
      finish(false, true);
      return;
    }
    switch (drag.kind) {
      case 'pan': {
        const f = frac(e.clientX, e.clientY);
        engine.panBy?.(f.u - drag.u, f.v - drag.v);
        drag.u = f.u;
        drag.v = f.v;
        return;
      }
      case 'erase': {
        const p = cb.toBoard(e.clientX, e.clientY);
        if (engine.eraseAt(p.x, p.y) === 'notYours' && !drag.toldNotYours) {
          drag.toldNotYours = true;
          cb.onNotYours?.();
        }
        return;
      }
      case 'select': {
        const p = cb.toBoard(e.clientX, e.clientY);
        engine.dragSelect?.(p.x, p.y, mods(e));
        return;
      }
      case 'laser': {
        const p = cb.toBoard(e.clientX, e.clientY);
        engine.laserMove?.(p.x, p.y);
        return;
      }
      case 'stroke':
        strokeMove(e, drag);
        return;
    }
  };

  /** Raw updates carry a stroke's samples as they happen; the pointer moves that follow repeat them. */
  const onRawUpdate = (ev: Event): void => {
    const e = ev as unknown as PointerLike;
    rawTypes.add(e.pointerType);
    if (drag?.kind !== 'stroke' || !drag.raw || drag.pointerId !== e.pointerId) return;
    // A release the page did not hear is the pointer move's to handle.
    if (e.pointerType === 'mouse' && e.buttons === 0) return;
    strokeMove(e, drag);
  };

  const strokeMove = (e: PointerLike, d: StrokeSamples): void => {
    // The event is its newest sample: when the stroke had that one, it had the others too.
    if (d.raw && hadSample(d, e)) return;
    const list = e.getCoalescedEvents?.();
    const events = list && list.length > 0 ? list : [e];
    const samples: number[] = [];
    for (const c of events) {
      if (d.raw) {
        if (hadSample(d, c)) continue;
        takeSample(d, c);
      }
      const p = cb.toBoard(c.clientX, c.clientY);
      const t = timeOf(c.timeStamp);
      samples.push(p.x, p.y, t);
      trace?.events.push(c.clientX, c.clientY, t);
    }
    if (samples.length === 0) return;
    inking(() => engine.moveStrokeBatch(samples, mods(e)));
  };

  const hover = (e: PointerLike): void => {
    const p = cb.toBoard(e.clientX, e.clientY);
    engine.pointerHover?.(p.x, p.y);
    if (!engine.hoverCursor) return;
    const upp = unitsPerPx(engine);
    const cursor = engine.hoverCursor(p.x, p.y, { tol: HANDLE_PX * upp, rotGap: ROT_GAP_PX * upp });
    if (cursor) el.style.cursor = cursor;
  };

  const onEnd = (cancelled: boolean) => (ev: Event): void => {
    const e = ev as unknown as PointerLike;
    const id = e.pointerId;
    touches.delete(id);
    ignored.delete(id);
    if (pinch && (id === pinch.a || id === pinch.b)) {
      // The finger left over must not start a stroke from the middle of the gesture.
      const other = id === pinch.a ? pinch.b : pinch.a;
      if (touches.has(other)) ignored.add(other);
      pinch = null;
      engine.viewGestureEnd?.();
      return;
    }
    if (!drag || drag.pointerId !== id) return;
    finish(cancelled, !cancelled);
  };
  const onUp = onEnd(false);
  const onCancel = onEnd(true);

  const onLeave = (): void => engine.pointerLeave?.();

  const onDblClick = (ev: Event): void => {
    const e = ev as unknown as PointerLike;
    const tool = engine.getState().tool;
    if (tool !== 'select' && tool !== 'hand') return;
    const p = cb.toBoard(e.clientX, e.clientY);
    if (engine.editMathAt?.(p.x, p.y)) e.preventDefault();
  };

  const onWheel = (ev: Event): void => {
    const e = ev as unknown as WheelEventLike;
    const a = wheelAct(e, isZoomed(engine), cb.boxSize?.() ?? { width: 1, height: 1 });
    if (a.act === 'page') return;
    e.preventDefault();
    if (a.act === 'zoom') {
      const f = frac(e.clientX, e.clientY);
      engine.zoomAt?.(f.u, f.v, a.factor);
    } else engine.panBy?.(a.du, a.dv);
  };

  const onGestureStart = (ev: Event): void => {
    (ev as unknown as GestureLike).preventDefault();
    gestureScale = 1;
  };
  const onGestureChange = (ev: Event): void => {
    const e = ev as unknown as GestureLike;
    e.preventDefault();
    if (e.scale > 0 && gestureScale > 0) {
      const f = frac(e.clientX, e.clientY);
      engine.zoomAt?.(f.u, f.v, e.scale / gestureScale);
      gestureScale = e.scale;
    }
  };
  const onGestureEnd = (ev: Event): void => {
    (ev as unknown as GestureLike).preventDefault();
    engine.viewGestureEnd?.();
  };

  const onKeyDown = (ev: Event): void => {
    const e = ev as unknown as KeyEventLike;
    if (e.code === 'Space' && !e.repeat && !isTextField(e.target)) spaceHeld = true;
  };
  const onKeyUp = (ev: Event): void => {
    if ((ev as unknown as KeyEventLike).code === 'Space') spaceHeld = false;
  };
  const onBlur = (): void => {
    spaceHeld = false;
  };

  const onElement: [string, EventListener, AddEventListenerOptions?][] = [
    ['pointerdown', onDown],
    ['pointermove', onMove],
    // Chromium's early copy of each move (other web views have none).
    ['pointerrawupdate', onRawUpdate],
    ['pointerup', onUp],
    ['pointercancel', onCancel],
    ['lostpointercapture', onCancel],
    ['dblclick', onDblClick],
    ['pointerleave', onLeave],
    // Not passive: a board wheel must not scroll the page.
    ['wheel', onWheel, { passive: false }],
    ['gesturestart', onGestureStart],
    ['gesturechange', onGestureChange],
    ['gestureend', onGestureEnd],
  ];
  const onWindow: [string, EventListener][] = [
    ['keydown', onKeyDown],
    ['keyup', onKeyUp],
    ['blur', onBlur],
  ];
  for (const [type, fn, o] of onElement) el.addEventListener(type, fn, o);
  for (const [type, fn] of onWindow) env.window.addEventListener(type, fn);
  return () => {
    for (const [type, fn, o] of onElement) el.removeEventListener(type, fn, o);
    for (const [type, fn] of onWindow) env.window.removeEventListener(type, fn);
  };
}
