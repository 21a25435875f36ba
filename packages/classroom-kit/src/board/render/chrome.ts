// Screen-pixel chrome over the live layer, no view transform: alignment
// guides, the selection frame and handles, vertex dots, the marquee.
// Sizes are device pixels (d = buffer width / CSS width).

export interface ScreenPoint {
  x: number;
  y: number;
}

export type HandleKind = 'corners' | 'edges' | 'none';

export interface SelectionChrome {
  /** Frame corners in canvas px: top-left, top-right, bottom-right, bottom-left. */
  corners: readonly ScreenPoint[];
  allLocked: boolean;
  /** Which square handles show. */
  handles: HandleKind;
  rotate: boolean;
  /** A selection or vertex drag runs: handles are hidden. */
  dragging: boolean;
}

type C2D = CanvasRenderingContext2D;

function square(c: C2D, p: ScreenPoint, d: number, primary: string): void {
  const h = 9 * d;
  c.fillStyle = '#FFFFFF';
  c.strokeStyle = primary;
  c.lineWidth = 1.5 * d;
  c.fillRect(p.x - h / 2, p.y - h / 2, h, h);
  c.strokeRect(p.x - h / 2, p.y - h / 2, h, h);
}

export function drawSelection(c: C2D, sel: SelectionChrome, d: number, primary: string): void {
  const k = sel.corners;
  if (k.length !== 4) return;
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.strokeStyle = primary;
  c.lineWidth = 1.5 * d;
  c.setLineDash(sel.allLocked ? [3 * d, 3 * d] : [6 * d, 4 * d]);
  c.beginPath();
  c.moveTo(k[0]!.x, k[0]!.y);
  for (let i = 1; i < 4; i++) c.lineTo(k[i]!.x, k[i]!.y);
  c.closePath();
  c.stroke();
  c.setLineDash([]);
  if (!sel.dragging && sel.handles !== 'none') {
    for (const p of k) square(c, p, d, primary);
    if (sel.handles === 'edges') for (let i = 0; i < 4; i++) square(c, mid(k[i]!, k[(i + 1) % 4]!), d, primary);
  }
  if (!sel.dragging && sel.rotate) {
    const top = mid(k[0]!, k[1]!);
    const ex = k[1]!.x - k[0]!.x;
    const ey = k[1]!.y - k[0]!.y;
    const L = Math.hypot(ex, ey) || 1;
    // Outward normal of the top edge: the frame's "up" after rotation.
    const nx = ey / L;
    const ny = -ex / L;
    const hx = top.x + nx * 28 * d;
    const hy = top.y + ny * 28 * d;
    c.strokeStyle = primary;
    c.lineWidth = 1.5 * d;
    c.beginPath();
    c.moveTo(top.x, top.y);
    c.lineTo(hx, hy);
    c.stroke();
    c.fillStyle = '#FFFFFF';
    c.beginPath();
    c.arc(hx, hy, 6 * d, 0, Math.PI * 2);
    c.fill();
    c.stroke();
  }
  c.restore();
}

const mid = (a: ScreenPoint, b: ScreenPoint): ScreenPoint => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

export function drawVertexDots(c: C2D, dots: readonly ScreenPoint[], d: number, primary: string): void {
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.fillStyle = '#FFFFFF';
  c.strokeStyle = primary;
  c.lineWidth = 2 * d;
  for (const p of dots) {
    c.beginPath();
    c.arc(p.x, p.y, 5.5 * d, 0, Math.PI * 2);
    c.fill();
    c.stroke();
  }
  c.restore();
}

export function drawMarquee(c: C2D, r: { x: number; y: number; w: number; h: number }, primary: string): void {
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalAlpha = 0.08;
  c.fillStyle = primary;
  c.fillRect(r.x, r.y, r.w, r.h);
  c.globalAlpha = 1;
  c.strokeStyle = primary;
  c.lineWidth = 1.5;
  c.setLineDash([6, 4]);
  c.strokeRect(r.x, r.y, r.w, r.h);
  c.restore();
}

/** Alignment guides of a drag: 1 device px lines across the canvas. */
export function drawGuides(c: C2D, guides: { xs: readonly number[]; ys: readonly number[] }, width: number, height: number, primary: string): void {
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.strokeStyle = primary;
  c.lineWidth = 1;
  c.beginPath();
  for (const x of guides.xs) {
    const v = Math.floor(x) + 0.5;
    c.moveTo(v, 0);
    c.lineTo(v, height);
  }
  for (const y of guides.ys) {
    const v = Math.floor(y) + 0.5;
    c.moveTo(0, v);
    c.lineTo(width, v);
  }
  c.stroke();
  c.restore();
}
