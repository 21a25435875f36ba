// The Nunito faces the 2D renderer paints with, each registered by
// nunito.css. A canvas writes in a fallback font while a face is still
// loading and keeps what it wrote, so painters load these first (or paint
// again once they have). The style sheet is imported here, by what uses
// the faces: an import by the re-exporting entry is dropped by the bundler.

import './nunito.css';
import { TILE_WEIGHT } from '../missing-image/tile';
import { TEXT_WEIGHT, TEXT_WEIGHT_BOLD } from '../model/runs';
import { PLACEHOLDER_LABEL_WEIGHT, TAG_WEIGHT } from './constants';

export interface PaintedFace {
  style: 'normal' | 'italic';
  weight: number;
}

export const PAINTED_FACES: readonly PaintedFace[] = [
  { style: 'normal', weight: TEXT_WEIGHT },
  { style: 'italic', weight: TEXT_WEIGHT },
  { style: 'normal', weight: TEXT_WEIGHT_BOLD },
  { style: 'italic', weight: TEXT_WEIGHT_BOLD },
  { style: 'normal', weight: PLACEHOLDER_LABEL_WEIGHT },
  { style: 'normal', weight: TILE_WEIGHT },
  { style: 'normal', weight: TAG_WEIGHT },
];

// Latin and Vietnamese letters: each subset is a face of its own.
const SAMPLE = 'Xin chào đậm';
const fontOf = (f: PaintedFace) => `${f.style} ${f.weight} 20px Nunito`;

/** How long an export waits for the faces before it paints with what it has. */
export const FACES_WAIT_MS = 2_500;

let loading: Promise<void> | null = null;

/**
 * Loads every painted face; null when there is nothing to wait for (all
 * loaded, or no document). A face that fails leaves its fallback.
 */
export function paintedFacesPending(): Promise<void> | null {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (!fonts?.load) return null;
  if (PAINTED_FACES.every((f) => fonts.check(fontOf(f), SAMPLE))) return null;
  loading ??= Promise.all(PAINTED_FACES.map((f) => fonts.load(fontOf(f), SAMPLE).catch(() => []))).then(() => {
    loading = null;
  });
  return loading;
}
