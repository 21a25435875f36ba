// The editor's output record (`EditOutput`) and its commands as the engine
// reads them.

import type { Reader, Writer } from '../core/wire';
import { readLayout, type MathLayout } from './layout-record';

export interface EditChip {
  id: string;
  kind: string;
  selected: boolean;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface CalcCell {
  path: number[];
  id: string;
  kind: string;
  group: number;
  filled: boolean;
}

export interface CalcState {
  op: string;
  style: string;
  flags: number;
  places: number;
  cells: CalcCell[];
  current: number;
  /** -1 = none. */
  next: number;
}

export interface EditOutput {
  latex: string;
  text: string;
  layout: MathLayout;
  cursor: number[];
  selection: { path: number[]; a: number; b: number } | null;
  pending: string;
  underline: { x0: number; x1: number; y: number } | null;
  caret: { x: number; top: number; bottom: number } | null;
  chips: EditChip[];
  tokenChips: string[];
  ghost: { id: string; name: string; rest: string } | null;
  hover: number[] | null;
  auto: boolean;
  exitText: boolean;
  done: boolean;
  /** 1 forward out of the formula, 2 backward, else 0. */
  tab: number;
  notice: string | null;
  calc: CalcState | null;
}

const maybe = <T>(r: Reader, read: () => T): T | null => (r.bool() ? read() : null);

function list<T>(r: Reader, read: () => T): T[] {
  const n = r.u32();
  if (n > r.left) throw new RangeError('board-math: kết quả bộ soạn hỏng');
  const out = new Array<T>(n);
  for (let i = 0; i < n; i++) out[i] = read();
  return out;
}

export function readEditOutput(r: Reader): EditOutput {
  const latex = r.str();
  const text = r.str();
  const layout = readLayout(r);
  const cursor = r.u32s();
  const selection = maybe(r, () => ({ path: r.u32s(), a: r.u32(), b: r.u32() }));
  const pending = r.str();
  const underline = maybe(r, () => ({ x0: r.i32(), x1: r.i32(), y: r.i32() }));
  const caret = maybe(r, () => ({ x: r.i32(), top: r.i32(), bottom: r.i32() }));
  const chips = list(r, () => ({ id: r.str(), kind: r.str(), selected: r.bool(), x: r.i32(), y: r.i32(), w: r.i32(), h: r.i32() }));
  const tokenChips = r.strs();
  const ghost = maybe(r, () => ({ id: r.str(), name: r.str(), rest: r.str() }));
  const hover = maybe(r, () => r.u32s());
  const flags = r.u8();
  const tab = r.u8();
  const notice = maybe(r, () => r.str());
  const calc = maybe(r, () => ({
    op: r.str(),
    style: r.str(),
    flags: r.u8(),
    places: r.u32(),
    cells: list(r, () => ({ path: r.u32s(), id: r.str(), kind: r.str(), group: r.u32(), filled: r.bool() })),
    current: r.i32(),
    next: r.i32(),
  }));
  return {
    latex,
    text,
    layout,
    cursor,
    selection,
    pending,
    underline,
    caret,
    chips,
    tokenChips,
    ghost,
    hover,
    auto: (flags & 1) !== 0,
    exitText: (flags & 2) !== 0,
    done: (flags & 4) !== 0,
    tab,
    notice,
    calc,
  };
}

export const DIRECTIONS = ['left', 'right', 'up', 'down', 'home', 'end'] as const;
export type Direction = (typeof DIRECTIONS)[number];

export type EditCommand =
  | { cmd: 'key' | 'insertText'; text: string }
  | { cmd: 'insertTemplate' | 'wrap' | 'variant' | 'tokenChip'; id: string }
  | { cmd: 'move' | 'extend'; dir: Direction }
  | { cmd: 'hitTest'; x: number; y: number; extend: boolean }
  | { cmd: 'hover'; x: number; y: number }
  | { cmd: 'setLatex' | 'insertLatex'; latex: string }
  | { cmd: 'paste'; text: string; html: string }
  | {
      cmd:
        | 'unwrap'
        | 'nextSlot'
        | 'prevSlot'
        | 'backspace'
        | 'delete'
        | 'selectAll'
        | 'selectBlock'
        | 'buildUp'
        | 'addRow'
        | 'removeRow'
        | 'toColumn'
        | 'nextRow'
        | 'prevRow'
        | 'toggleCarry'
        | 'toggleUnit'
        | 'exitToText'
        | 'acceptGhost'
        | 'fill'
        | 'nextStep'
        | 'undo'
        | 'redo';
    };

export const COMMAND_CODES: Readonly<Record<EditCommand['cmd'], number>> = {
  key: 0,
  insertText: 1,
  insertTemplate: 2,
  wrap: 3,
  unwrap: 4,
  variant: 5,
  move: 6,
  nextSlot: 7,
  prevSlot: 8,
  backspace: 9,
  delete: 10,
  extend: 11,
  selectAll: 12,
  selectBlock: 13,
  hitTest: 14,
  hover: 15,
  buildUp: 16,
  addRow: 17,
  removeRow: 18,
  toColumn: 19,
  nextRow: 20,
  prevRow: 21,
  toggleCarry: 22,
  toggleUnit: 23,
  exitToText: 24,
  acceptGhost: 25,
  fill: 26,
  nextStep: 27,
  undo: 28,
  redo: 29,
  setLatex: 30,
  tokenChip: 60,
  insertLatex: 61,
  paste: 62,
};

export function writeCommand(w: Writer, c: EditCommand): Writer {
  w.u8(COMMAND_CODES[c.cmd]);
  if ('text' in c && c.cmd !== 'paste') w.str(c.text);
  else if ('id' in c) w.str(c.id);
  else if ('dir' in c) w.u8(DIRECTIONS.indexOf(c.dir));
  else if (c.cmd === 'hitTest') w.i32(c.x).i32(c.y).bool(c.extend);
  else if (c.cmd === 'hover') w.i32(c.x).i32(c.y);
  else if ('latex' in c) w.str(c.latex);
  else if (c.cmd === 'paste') w.str(c.text).str(c.html);
  return w;
}
