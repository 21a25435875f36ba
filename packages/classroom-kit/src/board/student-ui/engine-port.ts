// What the tool column calls on the engine and reads of its state. Text
// styles, images and formulas come with their own parts of the engine, so
// those commands are optional: their controls do nothing until they exist.

import type { EngineState } from '../engine/types';
import type { ShapeKind, Tool } from '../model/vocab';
import type { UiLevel } from '../screens/levels';

export interface ToolbarEngine {
  pickTool(tool: Tool): boolean;
  setShape(shape: ShapeKind): void;
  setSides(n: number): void;
  setColor(ink: string): boolean;
  setSize(size: string): boolean;
  setDashed(on: boolean): void;
  undoOnce(): unknown;
  redoOnce(): unknown;
  readonly paletteColors?: Readonly<Record<string, string>>;
  readonly chalkColors?: Readonly<Record<string, string>>;
  setFontSize?(px: number): void;
  toggleTextStyle?(style: 'bold' | 'italic'): void;
  insertImage?(file: File): unknown;
  insertMathHere?(): boolean;
  /** The formula keyboard's level. */
  setMathLevel?(level: UiLevel): void;
  /** Loads the math module ahead of the first formula. */
  warmMath?(): void;
  /** What the undo and redo buttons may do now (an open formula has steps of its own). */
  historyOf?(s: Pick<EngineState, 'canUndo' | 'canRedo' | 'mathEdit'>): { canUndo: boolean; canRedo: boolean };
}

/** Where text styles apply while the text tool styles text. */
export type TextScope = 'selected' | 'box' | 'new';

export type ToolbarState = Pick<
  EngineState,
  | 'tool'
  | 'shape'
  | 'sides'
  | 'shapePicked'
  | 'color'
  | 'hlColor'
  | 'size'
  | 'fontSize'
  | 'bold'
  | 'italic'
  | 'dashed'
  | 'canUndo'
  | 'canRedo'
  | 'canLaser'
  | 'mathOn'
  | 'mathFailed'
  | 'textEdit'
  | 'mathEdit'
  | 'selection'
  | 'uploading'
  | 'viewUi'
  | 'viewLocked'
> & {
  /** Text mode of the ink pop-up; absent: derived from the text tool. */
  textStyle?: { scope: TextScope } | null;
  /** The viewed page is a chalkboard (black ink reads as chalk white). */
  chalk?: boolean;
};

/** The text mode in force, or null: the engine's own, else the text tool's. */
export function textModeOf(s: Pick<ToolbarState, 'textStyle' | 'tool' | 'textEdit'>): { scope: TextScope } | null {
  if (s.textStyle !== undefined) return s.textStyle;
  if (s.tool !== 'text') return null;
  return { scope: s.textEdit !== null ? 'box' : 'new' };
}
