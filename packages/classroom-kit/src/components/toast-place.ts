// Where the corner toast stands when it is asked to sit beside an element.

export interface BesideRect {
  left: number;
  bottom: number;
}

/** Room that must be free left of the element before the toast goes there. */
export const TOAST_BESIDE_MIN = 280;
/** Space between the toast and the element it stands beside. */
export const TOAST_BESIDE_GAP = 16;

/** Fixed-position offsets from the window's right and bottom, or null for the default corner. */
export function toastBeside(
  target: BesideRect,
  view: { width: number; height: number },
): { right: number; bottom: number } | null {
  if (target.left < TOAST_BESIDE_MIN) return null;
  return {
    right: Math.max(0, view.width - target.left + TOAST_BESIDE_GAP),
    bottom: Math.max(0, view.height - target.bottom),
  };
}
