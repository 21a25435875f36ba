import { describe, expect, it } from 'vitest';
import { placeDirectBar } from './bar-place';

// A board frame of the smallest window (592 × 333 px) and a bar of 385 × 84 px.
const FRAME = { w: 592, h: 333 };
const BAR = { w: 385, h: 84 };

describe('placeDirectBar', () => {
  it.each([
    { name: 'under the formula when it fits', formula: { x: 100, y: 80, w: 120, h: 70 }, bar: BAR, frame: FRAME, want: { left: 100, top: 158 } },
    { name: 'over the formula when the frame ends under it', formula: { x: 100, y: 200, w: 120, h: 70 }, bar: BAR, frame: FRAME, want: { left: 100, top: 108 } },
    { name: 'pulled left to end inside the frame at its right edge', formula: { x: 520, y: 80, w: 70, h: 70 }, bar: BAR, frame: FRAME, want: { left: 203, top: 158 } },
    { name: 'pushed right of the frame\'s left edge', formula: { x: -30, y: 80, w: 120, h: 70 }, bar: BAR, frame: FRAME, want: { left: 4, top: 158 } },
    { name: 'over the formula in the bottom right corner', formula: { x: 500, y: 240, w: 90, h: 70 }, bar: BAR, frame: FRAME, want: { left: 203, top: 148 } },
    // No side has room: the side with more of it, inside the frame.
    { name: 'a formula filling the frame: under it, pulled up into the frame', formula: { x: 10, y: 20, w: 500, h: 250 }, bar: BAR, frame: FRAME, want: { left: 10, top: 245 } },
    { name: 'a formula filling the frame low down: over it, pushed down into the frame', formula: { x: 10, y: 60, w: 500, h: 260 }, bar: BAR, frame: FRAME, want: { left: 10, top: 4 } },
    { name: 'a bar wider than the frame starts at its left margin', formula: { x: 200, y: 20, w: 60, h: 60 }, bar: { w: 700, h: 84 }, frame: FRAME, want: { left: 4, top: 88 } },
  ])('$name', ({ formula, bar, frame, want }) => expect(placeDirectBar(formula, bar, frame)).toEqual({ ...want, room: frame.w - 8 }));
});
