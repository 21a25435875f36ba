// Where the icon tooltip bubble goes: beside the board's tool rail, else
// above the button (below when the top is too close), always 4 px inside
// the window.

export const TIP_GAP = 8;
export const TIP_EDGE = 4;

export interface TipRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface TipSize {
  width: number;
  height: number;
}

export function placeTip(button: TipRect, tip: TipSize, view: TipSize, rail?: TipRect | null): { left: number; top: number } {
  let left: number;
  let top: number;
  if (rail) {
    left = rail.right + TIP_GAP;
    if (left + tip.width > view.width - TIP_EDGE) left = rail.left - TIP_GAP - tip.width;
    top = (button.top + button.bottom) / 2 - tip.height / 2;
  } else {
    left = (button.left + button.right) / 2 - tip.width / 2;
    top = button.top - TIP_GAP - tip.height;
    if (top < TIP_EDGE) top = button.bottom + TIP_GAP;
  }
  const clamp = (v: number, max: number) => Math.max(TIP_EDGE, Math.min(v, max - TIP_EDGE));
  return { left: clamp(left, view.width - tip.width), top: clamp(top, view.height - tip.height) };
}
