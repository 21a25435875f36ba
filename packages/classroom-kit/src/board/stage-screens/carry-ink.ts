// Ink carried between the stage's boards: each board has its own engine and
// tools, so when the visible board changes the new one takes what the
// student picked on the last one. Defaults stay per board kind until then.

import type { ShapeKind, Tool } from '../model/vocab';

export interface InkSource {
  tool: Tool;
  shape: ShapeKind;
  sides: number;
  color: string;
  hlColor: string | null;
  size: string;
  fontSize: number;
  picked: { color: boolean; size: boolean; hlColor: boolean };
}

export interface InkTarget {
  getState(): Omit<InkSource, 'picked'>;
  setColor(ink: string): boolean;
  setSize(size: string): boolean;
  setHighlightColor(ink: string): boolean;
  setFontSize?(px: number): void;
  setSides(n: number): void;
  setShape(shape: ShapeKind): void;
  setTool(tool: Tool): boolean;
}

export type InkStep = { call: 'setColor' | 'setSize' | 'setHighlightColor' | 'setShape' | 'setTool'; value: string } | { call: 'setFontSize' | 'setSides'; value: number };

/** What B takes from A, in order. */
export function carrySteps(a: InkSource, b: Omit<InkSource, 'picked'>): InkStep[] {
  const out: InkStep[] = [];
  if (a.picked.color && a.color !== b.color) out.push({ call: 'setColor', value: a.color });
  if (a.picked.size && a.size !== b.size) out.push({ call: 'setSize', value: a.size });
  if (a.picked.hlColor && a.tool === 'highlight' && a.hlColor !== null && a.hlColor !== b.hlColor) out.push({ call: 'setHighlightColor', value: a.hlColor });
  if (a.fontSize !== b.fontSize) out.push({ call: 'setFontSize', value: a.fontSize });
  if (a.tool === 'shape' && a.shape === 'regular_polygon') {
    if (a.sides !== b.sides) out.push({ call: 'setSides', value: a.sides });
  } else if (a.tool === 'shape') {
    if (a.shape !== b.shape) out.push({ call: 'setShape', value: a.shape });
  } else if (a.tool !== b.tool) out.push({ call: 'setTool', value: a.tool });
  return out;
}

/** Applies the steps; the engine refuses a tool its board does not allow. */
export function carryInk(a: InkSource, b: InkTarget): void {
  for (const s of carrySteps(a, b.getState())) {
    if (s.call === 'setFontSize' || s.call === 'setSides') {
      if (s.call === 'setFontSize') b.setFontSize?.(s.value);
      else b.setSides(s.value);
    } else if (s.call === 'setShape' || s.call === 'setTool') carryNamed(b, s.call, s.value);
    else b[s.call](String(s.value));
  }
}

function carryNamed(b: InkTarget, call: 'setShape' | 'setTool', value: string): void {
  if (call === 'setShape') b.setShape(value as ShapeKind);
  else b.setTool(value as Tool);
}
