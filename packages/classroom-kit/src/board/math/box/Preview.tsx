// The box's preview: the session's own layout painted, holes outlined, and a
// press near a hole selects it in the source field.

import { useLayoutEffect, useRef } from 'react';
import type { MathLayout } from '../layout-record';
import { paintMath } from '../paint';
import { HOLE_HIT } from './constants';

const PAD = 4;

/** Pixels per board unit for a preview of this width. */
export const previewScale = (px: number, fontSize: number, width: number, formulaW: number): number =>
  Math.min(px / (fontSize / 1000), Math.max(40, width - 20) / Math.max(1, formulaW / 1000));

/** The index among the empty holes of the one within reach of (x, y), board thousandths. */
export function holeAt(l: Pick<MathLayout, 'slots'>, x: number, y: number): number {
  const holes = l.slots.filter((s) => s.kind === 'empty');
  return holes.findIndex((s) => x >= s.x - HOLE_HIT && x <= s.x + s.w + HOLE_HIT && y >= s.y - HOLE_HIT && y <= s.y + s.h + HOLE_HIT);
}

export function Preview({
  layout,
  px,
  color,
  stale,
  onHole,
}: {
  layout: MathLayout | null;
  px: number;
  color: string;
  stale: boolean;
  onHole: (k: number) => void;
}) {
  const ref = useRef<HTMLCanvasElement>(null);
  const scale = useRef({ k: 1, ascent: 0 });
  useLayoutEffect(() => {
    const c = ref.current;
    if (!c) return;
    const width = c.parentElement?.clientWidth ?? 300;
    const ctx = c.getContext('2d');
    if (!ctx) return;
    if (!layout || layout.w === 0) {
      c.width = 0;
      c.height = 0;
      return;
    }
    const k = previewScale(px, layout.size || 45_000, width, layout.w);
    const u = k / 1000;
    const dpr = window.devicePixelRatio || 1;
    const w = Math.ceil(layout.w * u) + 2 * PAD;
    const h = Math.ceil((layout.ascent + layout.descent) * u) + 2 * PAD;
    c.width = Math.ceil(w * dpr);
    c.height = Math.ceil(h * dpr);
    c.style.width = `${w}px`;
    c.style.height = `${h}px`;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, w, h);
    const at = { x: PAD, y: PAD + layout.ascent * u, k, color };
    paintMath(ctx, layout, at);
    ctx.save();
    ctx.strokeStyle = getComputedStyle(c).getPropertyValue('--color-primary').trim() || color;
    ctx.lineWidth = 1.5;
    for (const s of layout.slots) {
      if (s.kind !== 'empty') continue;
      ctx.strokeRect(at.x + s.x * u, at.y + s.y * u, Math.max(6, s.w * u), Math.max(6, s.h * u));
    }
    ctx.restore();
    scale.current = { k, ascent: layout.ascent };
    c.dataset.painted = layout.hash;
  }, [layout, px, color]);
  return (
    <canvas
      ref={ref}
      className={`mbx-preview-canvas${stale ? ' mbx-stale' : ''}`}
      data-testid="math-box-preview"
      onPointerDown={(e) => {
        if (!layout) return;
        const r = e.currentTarget.getBoundingClientRect();
        const { k, ascent } = scale.current;
        const x = ((e.clientX - r.left - PAD) / k) * 1000;
        const y = ((e.clientY - r.top - PAD) / k) * 1000 - ascent;
        const hole = holeAt(layout, x, y);
        if (hole >= 0) {
          e.preventDefault();
          onHole(hole);
        }
      }}
    />
  );
}
