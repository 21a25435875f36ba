// Reply records written by hand for the engine doubles.

import { Writer } from '../core/wire';

export interface LayoutSpec {
  flags?: number;
  /** Item tags, each written with zeroed fields; 4 is no tag of the ABI. */
  items?: number[];
  raw?: { x: number; y: number; w: number; h: number }[];
}

export function layoutBody(w: Writer, spec: LayoutSpec = {}): Writer {
  w.u8(spec.flags ?? 0).i32(12000).i32(-30000).i32(9000).i32(45000).i32(0).i32(0).u32(0x89abcdef).u32(0x01234567);
  const items = spec.items ?? [1, 2, 3];
  w.u32(items.length);
  for (const tag of items) {
    w.u8(tag);
    if (tag === 1) w.u8(1).u8(1).u32(0x78).i32(0).i32(0).i32(45000);
    else if (tag === 2) w.i32(0).i32(-1000).i32(5000).i32(100);
    else if (tag === 3) w.i32(1500).u32(2).i32(0).i32(0).i32(3000).i32(-3000);
  }
  w.u32(1).u32s([0]).i32(0).i32(-30000).i32(9000);
  const raw = spec.raw ?? [];
  w.u32(raw.length);
  for (const s of raw) w.u32s([1]).u8(1).i32(s.x).i32(s.y).i32(s.w).i32(s.h);
  w.u32(0);
  return w;
}

/** OK followed by a layout record. */
export const layoutReply = (spec: LayoutSpec = {}): number[] => [...layoutBody(new Writer().u8(0), spec).bytes()];

/** OK, then an editor output of the given LaTeX (with handle first when opening). */
export function editReply(latex: string, handle?: number): number[] {
  const w = new Writer().u8(0);
  if (handle !== undefined) w.u32(handle);
  w.str(latex).str(latex);
  layoutBody(w);
  w.u32s([0]).u8(0).str('').u8(0).u8(0).u32(0).u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
  return [...w.bytes()];
}
