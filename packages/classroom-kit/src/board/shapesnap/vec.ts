// Small 2-D helpers of the editing assists.

export type V = [number, number];

export const at = (p: readonly number[], i: number): V => {
  const n = p.length >> 1;
  const k = ((i % n) + n) % n;
  return [p[2 * k]!, p[2 * k + 1]!];
};
export const sub = (a: V, b: V): V => [a[0] - b[0], a[1] - b[1]];
export const add = (a: V, b: V): V => [a[0] + b[0], a[1] + b[1]];
export const mul = (a: V, k: number): V => [a[0] * k, a[1] * k];
export const dot = (a: V, b: V): number => a[0] * b[0] + a[1] * b[1];
export const cross = (a: V, b: V): number => a[0] * b[1] - a[1] * b[0];
export const len = (a: V): number => Math.hypot(a[0], a[1]);
export const unit = (a: V): V => {
  const l = len(a);
  return l > 0 ? [a[0] / l, a[1] / l] : [1, 0];
};
/** Turned a quarter clockwise on screen (y down). */
export const perp = (a: V): V => [-a[1], a[0]];
export const flat = (vs: readonly V[]): number[] => vs.flatMap((v) => [v[0], v[1]]);
