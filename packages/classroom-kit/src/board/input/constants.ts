// Tolerances, zoom rates and timings of board input.

export { PINCH_WINDOW_MS } from '../engine/own-stroke';
export { PALM_PEN_GRACE_MS, PALM_WIDTH_PX } from '../points/palm';

/** Hit tolerance of selection handles and objects, CSS px, mouse and pen. */
export const HANDLE_PX = 10;
/** The same for a finger. */
export const HANDLE_TOUCH_PX = 22;
/** Distance of the rotation handle above the selection frame, CSS px. */
export const ROT_GAP_PX = 28;
/** Zoom exponent per wheel pixel: a notch of about 100 px gives about 0.78. */
export const WHEEL_ZOOM_K = 0.0025;
/** Pixels per wheel unit by delta mode: pixel, line, page. */
export const WHEEL_UNIT_PX: readonly [number, number, number] = [1, 16, 400];
/** Mouse positions per axis the grid probe looks at. */
export const GRID_SEEN = 8;
/** How long the text and math editors wait after a blur with no new focus target before deciding the window lost focus. */
export const BLUR_SETTLE_MS = 80;
/** The view counts as zoomed above this display zoom. */
export const ZOOMED_ABOVE = 1.001;
/** Arrow-key pan with the hand tool, as a share of the frame (with Shift: the larger). */
export const ARROW_PAN = 0.04;
export const ARROW_PAN_SHIFT = 0.16;
/** Arrow-key nudge of a selection, board units (with Shift: the larger). */
export const NUDGE_UNITS = 1;
export const NUDGE_UNITS_SHIFT = 10;
/** An event stamp further than this from the monotonic clock has another origin. */
export const STAMP_DRIFT_MS = 1000;

/** The toast when the eraser touched somebody else's object. */
export const NOT_YOURS_TEXT = {
  vi: 'Chỉ tẩy được nét của mình',
  en: 'You can only erase your own strokes',
} as const;
