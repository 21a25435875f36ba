// What board input calls on the engine. The ink commands and the state are
// there today; selection, text, formulas, the view, the laser and the page
// commands come with their own parts of the engine, so they are optional
// here: input does nothing for a command the engine does not have yet.

import type { EraseResult, InkInfo } from '../engine';
import type { EngineState } from '../engine/types';
import type { Tool } from '../model/vocab';
import { ZOOMED_ABOVE } from './constants';

export type InputState = Pick<
  EngineState,
  'tool' | 'canWrite' | 'canLaser' | 'leads' | 'closed' | 'kind' | 'textEdit' | 'mathEdit' | 'selection' | 'selectedId'
>;

export interface Mods {
  shift?: boolean;
  alt?: boolean;
}

/** A screen position as fractions of the board frame. */
export interface FracPoint {
  u: number;
  v: number;
}

/** The view being drawn: top-left in board units and the zoom. */
export interface ViewPoint {
  x: number;
  y: number;
  zoom: number;
}

export interface InkCommands {
  getState(): InputState;
  beginStroke(x: number, y: number, pressure?: number, touch?: boolean, info?: InkInfo): boolean;
  /** Samples x, y, t repeated: every coalesced event of one move. */
  moveStrokeBatch(samples: readonly number[], mods?: Mods): void;
  endStroke(): void;
  abortStroke(): void;
  eraseAt(x: number, y: number): EraseResult;
  endErase(): void;
  setTool(tool: Tool): boolean;
  pickTool(tool: Tool): boolean;
}

export type PressAnswer = 'drag' | 'marquee' | 'tap' | 'none';

export interface SelectCommands {
  pressSelect(x: number, y: number, o: { shift: boolean; tol: number; rotGap: number }): PressAnswer;
  dragSelect(x: number, y: number, mods: Mods): void;
  releaseSelect(): void;
  cancelGestures(): void;
  /** A CSS cursor name, or empty. */
  hoverCursor(x: number, y: number, o: { tol: number; rotGap: number }): string;
  nudge(dx: number, dy: number): boolean;
  selectAll(): void;
  clearSelection(): void;
  deleteSelected(): void;
  duplicateSelection(): void;
  reorderSelection(where: 'front' | 'back'): void;
}

export interface TextCommands {
  tapText(x: number, y: number): 'new' | 'edit' | 'none';
  finishText(): void;
}

export interface MathCommands {
  tapMath(x: number, y: number): 'new' | 'edit' | 'none';
  finishMath(): void;
  editMathAt(x: number, y: number): boolean;
  editSelectedMath(): boolean;
  insertMathHere(): boolean;
}

/** The view commands of the engine: zoom and pan (the view shell itself is board/view's BoardView). */
export interface ViewCommands {
  /** The view being drawn; null while the view is not ready. */
  readonly display: ViewPoint | null;
  /** Board units per CSS px under the current zoom. */
  readonly unitsPerPx: number;
  zoomAt(u: number, v: number, factor: number): void;
  panBy(du: number, dv: number): void;
  pinch(start: ViewPoint, a0: FracPoint, b0: FracPoint, a1: FracPoint, b1: FracPoint): void;
  zoomStep(dir: 1 | -1, u?: number, v?: number): void;
  zoomFit(): void;
  viewGestureEnd(): void;
}

export interface LaserCommands {
  /** False when no trail started (a double tap became a spotlight, or no laser). */
  laserDown(x: number, y: number): boolean;
  laserMove(x: number, y: number): void;
  laserUp(): void;
  spotlightHere(): void;
  pointerHover(x: number, y: number): void;
  pointerLeave(): void;
}

export interface PageCommands {
  undoOnce(): void;
  redoOnce(): void;
  goPrev(): void;
  goNext(): void;
}

export type InputEngine = InkCommands &
  Partial<SelectCommands & TextCommands & MathCommands & ViewCommands & LaserCommands & PageCommands>;

/** Whether the view is zoomed in past fit. */
export function isZoomed(engine: Partial<ViewCommands>): boolean {
  return (engine.display?.zoom ?? 1) > ZOOMED_ABOVE;
}

export function unitsPerPx(engine: Partial<ViewCommands>): number {
  const u = engine.unitsPerPx;
  return typeof u === 'number' && Number.isFinite(u) && u > 0 ? u : 1;
}
