// Pen pressure to stroke width: up to 30 % thinner or thicker. Devices
// without pressure report exactly 0.5, which means "no pressure".

export const PRESSURE_MIN = 0.7;
export const PRESSURE_MAX = 1.3;

/** The width factor of a stroke begun with this pointer type and pressure. */
export function pressureScale(pointerType: string, pressure: number | undefined): number {
  if (pointerType !== 'pen' || typeof pressure !== 'number' || !Number.isFinite(pressure)) return 1;
  if (pressure <= 0 || pressure === 0.5) return 1;
  return Math.min(PRESSURE_MAX, Math.max(PRESSURE_MIN, 0.7 + 0.6 * pressure));
}
