// Palm rejection: a wide contact, or a finger landing just after the pen
// (the writing hand resting on the glass), is not a finger that draws.

/** A touch contact wider than this (CSS px, about 25 mm) is a palm. */
export const PALM_WIDTH_PX = 60;
/** A finger touch this soon after the last pen press or move is a palm. */
export const PALM_PEN_GRACE_MS = 1500;

/** Whether a contact of this width (CSS px) is a palm; an unknown width is not. */
export function isPalmContact(widthPx: number | undefined): boolean {
  return typeof widthPx === 'number' && widthPx > PALM_WIDTH_PX;
}

/** Whether a finger landing at `t` is the hand that holds the pen (`lastPenAt` = the last pen press or move). */
export function palmAfterPen(t: number, lastPenAt: number): boolean {
  return t - lastPenAt < PALM_PEN_GRACE_MS;
}
