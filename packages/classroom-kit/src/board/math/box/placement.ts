// Where the box stands: beside the board inside the room on a desktop, a
// bottom sheet of the board frame on a touch device.

import { COMPACT_PX, NARROW_PX, ROOM_GAP } from './constants';

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface BoxPlace {
  style: { top?: number; left?: number; right?: number; maxHeight?: number };
  compact: boolean;
  narrow: boolean;
}

const MIN_HEIGHT = 240;

export function placeBox(room: Rect, stage: Rect, dock: 'left' | 'right', sheet: boolean, frameWidth: number): BoxPlace {
  if (sheet) return { style: {}, compact: false, narrow: frameWidth < NARROW_PX };
  const top = Math.max(stage.top - room.top + ROOM_GAP, ROOM_GAP);
  const maxHeight = Math.max(room.height - top - ROOM_GAP, MIN_HEIGHT);
  const side = dock === 'left' ? { left: Math.max(stage.left - room.left + ROOM_GAP, ROOM_GAP) } : { right: ROOM_GAP };
  return { style: { top, maxHeight, ...side }, compact: maxHeight < COMPACT_PX, narrow: false };
}
