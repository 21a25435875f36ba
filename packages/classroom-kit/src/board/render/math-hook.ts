// The default formula painter: the page's math runtime, its layouts and
// its painter; formulas stay text until it has loaded.

import { layoutMath } from '../math/api';
import { paintMath, paintMathFallbackFrame } from '../math/paint';
import { mathFailed, requestMath } from '../math/runtime';
import type { MathPainter } from './context';

export const pageMathPainter: MathPainter = {
  paint(ctx, seg, x, y, scale, color) {
    if (!seg.math || !seg.box) return false;
    const r = layoutMath(seg.math, { size: Math.round(seg.fontSize * 1000), bold: seg.bold });
    if (!r.ok) return false;
    paintMath(ctx, r.value, { x, y, k: scale, color, bold: seg.bold });
    return true;
  },
  failed: () => mathFailed(),
  request: () => void requestMath().catch(() => undefined),
  frame(ctx, x, y, textWidth, fontPx, scale, gray) {
    paintMathFallbackFrame(ctx, { x, y, textWidth, fontSize: fontPx, k: scale, gray });
  },
};
