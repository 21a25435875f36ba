// The column bar's decisions over the editor's calculation block: which
// buttons apply, the notice line, the progress, and the cell geometry
// painted behind column arithmetic.

import type { CalcState, EditCommand, EditOutput } from '../edit-record';
import type { MathLayout } from '../layout-record';
import type { FrameTextKey } from './texts';

export const CALC_CARRIES = 1;
export const CALC_DECIMAL = 2;
export const CALC_COMMA_PICK = 4;
export const CALC_CAN_ADD_ZERO = 8;
export const CALC_COMPLETE = 16;
export const CALC_HAS_CARRY = 32;

/** The ruled cell of column arithmetic, in layout units. */
export const CALC_CELL = 64_000;

export const isTable = (calc: CalcState): boolean => calc.op.startsWith('table_');

export interface BarButton {
  id: string;
  /** Drawn instead of the label when present; the label stays its name. */
  glyph?: string;
  label: FrameTextKey;
  send: EditCommand;
  pressed?: boolean;
}

export interface BarSpec {
  kind: 'table' | 'column';
  buttons: BarButton[];
  hint: FrameTextKey | null;
}

const TABLE_BUTTONS: readonly [FrameTextKey, string][] = [
  ['tbl_add', '＋|'],
  ['tbl_del', '−|'],
  ['tbl_plus', '+'],
  ['tbl_minus', '−'],
  ['tbl_zero', '0'],
  ['tbl_undef', '‖'],
  ['tbl_none', '∅'],
];

export function calcBarSpec(calc: CalcState): BarSpec {
  if (isTable(calc)) {
    const list: [FrameTextKey, string][] = [...TABLE_BUTTONS];
    if (calc.op === 'table_variation') list.push(['tbl_swap', '↗↘']);
    return { kind: 'table', hint: null, buttons: list.map(([id, glyph]) => ({ id, glyph, label: id, send: { cmd: 'variant', id } })) };
  }
  const buttons: BarButton[] = [];
  const carriesOn = (calc.flags & CALC_CARRIES) !== 0;
  const partials = calc.op === 'mul' && calc.cells.some((c) => c.kind === 'partial');
  if (calc.op !== 'div' && !partials && (carriesOn || (calc.flags & CALC_HAS_CARRY) !== 0))
    buttons.push({ id: 'carry', label: 'carry', send: { cmd: 'toggleCarry' }, pressed: carriesOn });
  if (calc.op === 'div' && (calc.flags & CALC_CAN_ADD_ZERO) !== 0) buttons.push({ id: 'addZero', label: 'addZero', send: { cmd: 'addRow' } });
  const picking = (calc.flags & CALC_COMMA_PICK) !== 0;
  if (picking) {
    buttons.push({ id: 'commaLeft', glyph: '◀,', label: 'commaLeft', send: { cmd: 'key', text: 'ArrowLeft' } });
    buttons.push({ id: 'commaRight', glyph: ',▶', label: 'commaRight', send: { cmd: 'key', text: 'ArrowRight' } });
  }
  return { kind: 'column', buttons, hint: picking ? 'commaHint' : null };
}

/** Notice codes with a text; the ones with a young child's form. */
export const NOTICES: ReadonlyMap<string, boolean> = new Map([
  ['not_arith', true],
  ['negative', true],
  ['div_zero', true],
  ['too_big', true],
  ['no_carry', false],
  ['no_remainder', false],
  ['places_reached', false],
  ['all_done', true],
  ['no_rows', false],
  ['protected', false],
  ['marks_limit', false],
  ['marks_min', false],
]);

export function noticeKey(notice: string | null | undefined, kid: boolean): FrameTextKey | null {
  if (!notice) return null;
  const kidForm = NOTICES.get(notice);
  if (kidForm === undefined) return null;
  return `notice_${notice}${kid && kidForm ? '_kid' : ''}` as FrameTextKey;
}

export function calcProgress(calc: CalcState): { at: number; of: number } | null {
  if (calc.cells.length === 0 || calc.current < 0 || calc.current >= calc.cells.length) return null;
  return { at: calc.current + 1, of: calc.cells.length };
}

const under = (path: readonly number[], head: readonly number[]): boolean => path.length > head.length && head.every((v, i) => path[i] === v);

/** Whether an empty slot gets its frame: every slot, except in column arithmetic where only the input cells do. */
export function calcSlotShown(calc: CalcState | null, path: readonly number[]): boolean {
  if (!calc || isTable(calc)) return true;
  if (calc.cells.some((c) => under(path, c.path))) return true;
  const first = calc.cells[0];
  return (calc.flags & CALC_CARRIES) !== 0 && !!first && path.length > first.path.length + 1;
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A cell's box in layout units: its empty slot, else its caret stops widened by half their pitch. */
export function cellBox(layout: Pick<MathLayout, 'slots' | 'stops'>, cell: { path: readonly number[] }): Box | null {
  const n = cell.path.length + 1;
  const slot = layout.slots.find((s) => s.kind === 'empty' && s.path.length === n && under(s.path, cell.path));
  if (slot) return { x: slot.x, y: slot.y, w: slot.w, h: slot.h };
  const stops = layout.stops.filter((s) => s.path.length === n && under(s.path, cell.path)).sort((a, b) => a.x - b.x);
  if (stops.length === 0) return null;
  const top = Math.min(...stops.map((s) => s.top));
  const h = Math.max(...stops.map((s) => s.bottom)) - top;
  const first = stops[0]!;
  const last = stops[stops.length - 1]!;
  if (stops.length === 1) {
    const w = 0.6 * h;
    return { x: first.x - w / 2, y: top, w, h };
  }
  const half = (last.x - first.x) / (stops.length - 1) / 2;
  return { x: first.x - half, y: top, w: last.x - first.x + 2 * half, h };
}

const gridStart = (c: number, from: number): number => c - CALC_CELL / 2 - Math.ceil((c - CALC_CELL / 2 - from) / CALC_CELL) * CALC_CELL;

export interface CalcBoxes {
  current?: Box;
  next?: Box;
  grid?: Box & { pitch: number };
}

/** The hints behind a calculation in layout units, or null without one. */
export function calcHints(out: Pick<EditOutput, 'calc' | 'layout'>): CalcBoxes | null {
  const calc = out.calc;
  if (!calc) return null;
  const hints: CalcBoxes = {};
  const at = (i: number) => (i >= 0 && i < calc.cells.length ? cellBox(out.layout, calc.cells[i]!) : null);
  const cur = at(calc.current);
  if (cur) hints.current = cur;
  const nxt = calc.next >= 0 && calc.next !== calc.current ? at(calc.next) : null;
  if (nxt) hints.next = nxt;
  if (!isTable(calc)) {
    const first = calc.cells.map((c) => cellBox(out.layout, c)).find((b) => b && b.w > 0 && b.h > 0);
    if (first) {
      const x0 = gridStart(first.x + first.w / 2, 0);
      const y0 = gridStart(first.y + first.h / 2, -out.layout.ascent);
      hints.grid = { x: x0, y: y0, w: out.layout.w - x0, h: out.layout.descent - y0, pitch: CALC_CELL };
    }
  }
  return hints;
}
