// Page-strip thumbnails drawn by the renderer for an engine made after its
// options: the painter reads the engine's images once it is attached.

import type { ThumbPainter } from '../engine/thumbs';
import { readChalkPalette, readPalette } from '../render/colors';
import type { BoardImage } from '../render/context';
import { renderThumbPainter } from '../render/thumbs';

export interface ThumbImages {
  imageLookup(key: string): unknown;
  /** Where a small picture will do; imageLookup when absent. */
  thumbImageLookup?(key: string): unknown;
}

/** A painter for `EngineOptions.thumbPainter`; call `attach` with the engine once it exists. */
export function engineThumbPainter(): { painter: ThumbPainter; attach(engine: ThumbImages | null): void } {
  let engine: ThumbImages | null = null;
  const painter = renderThumbPainter(
    () => readPalette(),
    (key) => ((engine ? (engine.thumbImageLookup ? engine.thumbImageLookup(key) : engine.imageLookup(key)) : null) as BoardImage | null | undefined) ?? null,
    () => readChalkPalette(),
  );
  return {
    painter,
    attach: (e) => {
      engine = e;
    },
  };
}
