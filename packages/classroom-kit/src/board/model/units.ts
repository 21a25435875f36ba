// Board units, wire units and the rounding rules every client and the server
// share. Whatever goes on the wire passes through these functions, so a
// value that the encoder would refuse (NaN, out of range) never reaches it.

/** The page is a fixed 16:9 area of 1600 x 900 board units. */
export const BOARD_W = 1600;
export const BOARD_H = 900;
/** Wire coordinates are tenths of a unit. */
export const WIRE_SCALE = 10;

export const INT32_MIN = -0x80000000;
export const INT32_MAX = 0x7fffffff;
export const UINT32_MAX = 0xffffffff;

/**
 * Largest wire coordinate, in tenths. Half the sint32 range, so that the
 * difference of two coordinates (delta-coded point lists) still fits a
 * sint32: about 107 million units, far beyond any page.
 */
export const COORD_MAX = 2 ** 30 - 1;

/** "round": nearest integer, halves toward positive infinity. Not Math.round. */
export function roundHalfUp(v: number): number {
  return Math.floor(v + 0.5);
}

/**
 * Nearest integer, halves away from zero (C's round()); never -0. Exact:
 * the fraction a - floor(a) of a double is computed without error.
 */
export function roundHalfAway(v: number): number {
  const a = Math.abs(v);
  let r = Math.floor(a);
  if (a - r >= 0.5) r += 1;
  return (v < 0 ? -r : r) + 0;
}

/** roundHalfUp clamped to [lo, hi]; NaN gives the value of the range nearest 0. */
export function clampRound(v: number, lo: number, hi: number): number {
  const r = Math.floor(v + 0.5);
  if (r !== r) return lo > 0 ? lo : hi < 0 ? hi : 0;
  return r < lo ? lo : r > hi ? hi : r;
}

/** A board-unit coordinate in wire tenths. */
export function tenths(v: number): number {
  return clampRound(v * WIRE_SCALE, -COORD_MAX, COORD_MAX);
}

/**
 * Wire tenths as a board-unit coordinate, within the largest stored one: a
 * peer's sums of sint32 deltas can run far past it, and every client brings
 * them back the same way (the encoder clamps to the same bound, so what was
 * decoded encodes to itself).
 */
export function unitsOfTenths(t: number): number {
  const c = t > COORD_MAX ? COORD_MAX : t < -COORD_MAX ? -COORD_MAX : t;
  return c / WIRE_SCALE;
}

export function s32(v: number): number {
  return clampRound(v, INT32_MIN, INT32_MAX);
}

export function u32(v: number): number {
  return clampRound(v, 0, UINT32_MAX);
}

/**
 * A number for a uint64 field. The generated code holds 64-bit integers as
 * bigint; sequences and millisecond times stay far below 2^53, so numbers
 * carry them exactly inside the kit and are converted here, at the edge.
 */
export function u64(v: number): bigint {
  return BigInt(clampRound(v, 0, Number.MAX_SAFE_INTEGER));
}

/** A uint64 field as a number, capped at 2^53 - 1 so that it stays exact. */
export function fromU64(v: bigint): number {
  return v > BigInt(Number.MAX_SAFE_INTEGER) ? Number.MAX_SAFE_INTEGER : Number(v);
}
