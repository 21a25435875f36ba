// Tolerances of the drawing and editing assists. Screen-px values are
// multiplied by the engine's board units per px, so they feel the same at
// every zoom.

/** Snap distance, screen px. */
export const SNAP_POINT_PX = 10;
/** A line within this many degrees of 0°, 45°, 90° or 135° locks to it. */
export const AXIS_DEG = 4;
/** A box whose sides differ by at most this share of the longer one becomes even… */
export const EVEN_RATIO = 0.06;
/** …or by at most this many screen px. */
export const EVEN_PX = 8;
/** Sine (parallel) or cosine (perpendicular) below this, about 1.1°; lengths equal within 2 %. */
export const PAR_TOL = 0.02;
/** Smallest side or half-diagonal while editing, board units. */
export const MIN_SIDE = 1;
/** Two guides in reach: their intersection is taken within this many snap distances. */
export const PAIR_REACH = 1.5;
/** Relative spread of radii and sides of a regular polygon, and of a circle's width and height. */
export const REGULAR_TOL = 0.01;
/** A regular polygon is never shrunk below this radius, board units. */
export const MIN_RADIUS = 4;
/** Smallest side of a rectangle or ellipse box while dragging a corner. */
export const MIN_BOX = 1;
/** A shape whose two end points lie closer than this (board units) is not committed. */
export const MIN_SHAPE_SPAN = 4;
