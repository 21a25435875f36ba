// Times and sizes of the board canvas.

export { UNSAVED_ALPHA } from '../render/constants';
export { CURSOR_FADE_MS } from '../engine/types';

/** The view rests this long before the static layer is repainted sharp. */
export const SETTLE_MS = 120;
/** The teacher's empty-page hint shows this long. */
export const EMPTY_HINT_MS = 3000;
/** A remote cursor is dropped after this long without a point. */
export const CURSOR_DROP_MS = 6000;
/** Overlays re-render this often while anyone writes, so cursors fade. */
export const CURSOR_TICK_MS = 1000;
/** The live layer repaints this often while author tags fade. */
export const AUTHOR_TICK_MS = 500;
export const SPOT_SAY_HOLD_MS = 2500;
/** An engine nobody holds is kept this long for the next screen. */
export const ENGINE_HANDOFF_MS = 3000;
/** Pasted or dropped images after the first are offset by this, board units. */
export const PASTE_STEP = 24;
/** Margin of floating panels and bars inside the frame, CSS px. */
export const PANEL_MARGIN_PX = 8;
/** Zoom limits shown by the controls. */
export const ZOOM_MIN = 1;
export const ZOOM_MAX = 4;
/** A zoom above this counts as zoomed in. */
export { ZOOMED_ABOVE } from '../input/constants';
