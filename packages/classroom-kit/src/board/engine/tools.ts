// Tool and pen settings: their initial values per board and which choices
// are allowed. Pure: each command gives the patch to the state, or null.

import { clampSides, HIGHLIGHT_PALETTE, INKS, SIDES_DEFAULT, SIZES, type Ink, type ShapeKind, type SizeName, type Tool } from '../model/vocab';
import { BOARD_INK, type EngineState, type InkDefault } from './types';

export type ToolFields = Pick<
  EngineState,
  'tool' | 'shape' | 'sides' | 'shapePicked' | 'color' | 'hlColor' | 'size' | 'fontSize' | 'bold' | 'italic' | 'dashed'
>;

export interface InkPicked {
  color: boolean;
  size: boolean;
  hlColor: boolean;
}

export function initialTools(ink: InkDefault = BOARD_INK): ToolFields {
  return {
    tool: 'pen',
    shape: 'rect',
    sides: SIDES_DEFAULT,
    shapePicked: false,
    color: ink.color,
    hlColor: ink.hlColor,
    size: ink.size,
    fontSize: 30,
    bold: false,
    italic: false,
    dashed: false,
  };
}

export interface ToolCtx {
  leads: boolean;
  canLaser: boolean;
  mathReady: boolean;
}

/** Whether the tool may be taken now. */
export function toolAllowed(tool: Tool, c: ToolCtx): boolean {
  if (tool === 'image') return c.leads;
  if (tool === 'laser') return c.canLaser;
  if (tool === 'math') return c.mathReady;
  return true;
}

export function shapePatch(shape: ShapeKind): Partial<ToolFields> {
  return { shape, tool: 'shape', shapePicked: true };
}

export function sidesPatch(n: number): Partial<ToolFields> {
  return { sides: clampSides(n), shape: 'regular_polygon', tool: 'shape' };
}

/** With the highlighter the colour is the highlighter's; the pen takes only one of the eight inks. */
export function colorPatch(cur: ToolFields, ink: string): { patch: Partial<ToolFields>; picked: keyof InkPicked } | null {
  if (cur.tool === 'highlight') {
    return HIGHLIGHT_PALETTE.includes(ink) ? { patch: { hlColor: ink }, picked: 'hlColor' } : null;
  }
  return (INKS as readonly string[]).includes(ink) ? { patch: { color: ink as Ink }, picked: 'color' } : null;
}

export function highlightPatch(ink: string): Partial<ToolFields> | null {
  return HIGHLIGHT_PALETTE.includes(ink) ? { hlColor: ink } : null;
}

export function sizePatch(size: string): Partial<ToolFields> | null {
  return (SIZES as readonly string[]).includes(size) ? { size: size as SizeName } : null;
}
