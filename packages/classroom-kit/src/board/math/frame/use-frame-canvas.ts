// The frame's canvas kept painted from an output: sized for the device
// pixel ratio and repainted when the output, the scale or the ink changes.

import { useLayoutEffect, type RefObject } from 'react';
import type { EditOutput } from '../edit-record';
import type { FrameGeometry } from './geometry';
import { paintFrame, type FrameCtx, type FramePaint } from './paint-frame';

export function useFrameCanvas(ref: RefObject<HTMLCanvasElement | null>, out: EditOutput | null, g: FrameGeometry | null, p: FramePaint): void {
  const { mode, ink, bold, fontPx, dpr, colors } = p;
  useLayoutEffect(() => {
    const c = ref.current;
    if (!c || !out || !g) return;
    const w = Math.ceil(g.canvasW * dpr);
    const h = Math.ceil(g.canvasH * dpr);
    if (c.width !== w) c.width = w;
    if (c.height !== h) c.height = h;
    const ctx = c.getContext('2d') as FrameCtx | null;
    if (ctx) paintFrame(ctx, out, g, { mode, ink, bold, fontPx, dpr, colors });
  }, [ref, out, g, mode, ink, bold, fontPx, dpr, colors]);
}
