// Whether the board bar's tabs sit in its centre: only when both halves
// leave room for what stands beside them.

export const TITLE_NEED_MAX = 160;
export const TABS_GAP = 12;

export interface TabsMeasure {
  inner: number;
  tabs: number;
  /** The title's natural width. */
  title: number;
  /** The status cluster plus the board's own cluster. */
  right: number;
  gap?: number;
}

export function tabsCentred(m: TabsMeasure): boolean {
  const gap = m.gap ?? TABS_GAP;
  const left = Math.min(m.title, TITLE_NEED_MAX);
  const right = m.right + gap;
  return (m.inner - m.tabs) / 2 >= Math.max(left, right) + gap;
}
