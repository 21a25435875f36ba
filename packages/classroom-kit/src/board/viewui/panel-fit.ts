// Placement of floating panels and bars inside the board frame (the math
// editor's panels): pure geometry over rectangles in CSS px.

import { PANEL_MARGIN_PX as M } from '../canvas/constants';

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type PanelSide = 'down' | 'up';

export interface PanelFacts {
  frame: Box;
  /** The panel as laid out, before any fitting. */
  panel: Box;
  /** What the panel must not cover: the formula being edited. */
  anchor: Box;
  /** The side the style sheet chose. */
  preferred: PanelSide;
  maxHeight: number;
  mayCover: boolean;
}

export interface PanelFit {
  side: PanelSide;
  /** Covers the whole frame less the margins, and scrolls. */
  sheet: boolean;
  maxHeight: number;
  maxWidth: number;
  /** Horizontal shift, px. */
  dx: number;
  covers: boolean;
}

const FEW = 160;
const LEAST = 100;

export function fitPanel(f: PanelFacts): PanelFit {
  const h = f.panel.bottom - f.panel.top;
  const width = f.panel.right - f.panel.left;
  const maxWidth = Math.max(0, f.frame.right - f.frame.left - 2 * M);
  let dx = 0;
  if (f.panel.right > f.frame.right - M) dx = f.frame.right - M - f.panel.right;
  if (f.panel.left + dx < f.frame.left + M) dx = f.frame.left + M - f.panel.left;
  if (width > maxWidth) dx = f.frame.left + M - f.panel.left;
  const room: Record<PanelSide, number> = { down: f.frame.bottom - M - f.anchor.bottom, up: f.anchor.top - (f.frame.top + M) };
  const coverRoom: Record<PanelSide, number> = { down: f.frame.bottom - M - f.anchor.top, up: f.anchor.bottom - (f.frame.top + M) };
  const other: PanelSide = f.preferred === 'down' ? 'up' : 'down';
  const order: PanelSide[] = [f.preferred, other];
  const few = Math.min(h, FEW);
  const done = (side: PanelSide, space: number, covers: boolean): PanelFit => ({ side, sheet: false, maxHeight: Math.min(f.maxHeight, Math.max(LEAST, space)), maxWidth, dx, covers });
  if (room[f.preferred] >= h) return done(f.preferred, room[f.preferred], false);
  if (f.mayCover) for (const s of order) if (coverRoom[s] >= h) return done(s, coverRoom[s], true);
  for (const s of order) if (room[s] >= few) return done(s, room[s], false);
  const roomier: PanelSide = room.down >= room.up ? 'down' : 'up';
  if (room[roomier] >= LEAST) return done(roomier, room[roomier], false);
  // Not even that: a sheet over the whole frame, less the margins.
  if (room[roomier] < few) return { side: roomier, sheet: true, maxHeight: f.frame.bottom - f.frame.top - 2 * M, maxWidth, dx, covers: true };
  return done(roomier, room[roomier], false);
}

/** The translation that keeps a bar 8 px inside the frame: right edge first, then left; top first, then bottom when there is room. */
export function keepShift(bar: Box, frame: Box): { dx: number; dy: number } {
  let dx = 0;
  if (bar.right > frame.right - M) dx = frame.right - M - bar.right;
  if (bar.left + dx < frame.left + M) dx = frame.left + M - bar.left;
  let dy = 0;
  if (bar.top < frame.top + M) dy = frame.top + M - bar.top;
  else if (bar.bottom > frame.bottom - M) {
    const up = frame.bottom - M - bar.bottom;
    dy = bar.top + up >= frame.top + M ? up : frame.top + M - bar.top;
  }
  return { dx, dy };
}
