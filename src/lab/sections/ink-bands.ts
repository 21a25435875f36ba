// Ink against the pointer path it came from: a table of mouse paths
// (zigzags sampled every 12, 20 and 50 ms, a tick, a closed circle) is
// turned into strokes the way the engine does it, painted at 1x and 2x, and
// the painted pixels are measured against a band around the input polyline:
// ink outside the band, input points the ink misses, breaks and holes. The
// same after one eraser pass: ink the pieces paint where the stroke had
// none, and cuts made where nothing was drawn.
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BObject, BProps } from '@moravine/classroom-kit/board/model/types';
import { farEnough } from '@moravine/classroom-kit/board/points/stroke';
import { penInk } from '@moravine/classroom-kit/board/pen';
import { drawObject, INK_FALLBACK, CHALK_INK_FALLBACK, type DrawContext } from '@moravine/classroom-kit/board/render';
import { erasePieces } from '@moravine/classroom-kit/board/engine/erase-cut';
import { corePen } from '@moravine/classroom-kit/board/pen/front';

export interface InkPath {
  name: string;
  /** Pointer path: vertices in board units, and the hand's speed (units per ms). */
  path: number[];
  speed: number;
  /** Pointer sample period, ms. */
  every: number;
  size: number;
}

export interface BandResult {
  case: string;
  /** Painted pixels farther than the band (half the widest stroke + 1.5 px) from the input polyline. */
  outside: number;
  /** The farthest painted pixel beyond the band, CSS px. */
  outsideBy: number;
  /** The input point farthest from any ink, CSS px (0 when every point is inked). */
  miss: number;
  /** Separate pieces of ink (1 for a whole stroke). */
  parts: number;
  /** Unpainted pixels enclosed by ink (holes cut by the fill rule). */
  holes: number;
}

export interface EraseResult2 {
  case: string;
  /** Pixels the pieces paint where the whole stroke painted nothing. */
  added: number;
  /** Whether a pass that touches no drawn ink cut the stroke. */
  cutOffInk: boolean;
  /** The farthest such a pass lay from the drawn ink (centre to nearest ink pixel), CSS px; 0 when none cut. */
  offBy: number;
  /** The ink pixels that pass took away, all of them outside its circle. */
  offRemoved: number;
  pieces: number;
  /** The stroke's size, board units. */
  size: number;
}

const zig = (x0: number, y0: number, arms: number, w: number, h: number): number[] => {
  const p: number[] = [];
  for (let i = 0; i <= arms; i++) p.push(x0 + i * w, y0 + (i % 2 === 0 ? 0 : h));
  return p;
};
const circle = (cx: number, cy: number, r: number, n: number): number[] => {
  const p: number[] = [];
  for (let i = 0; i <= n; i++) p.push(cx + r * Math.cos(-Math.PI / 2 + (2 * Math.PI * i) / n), cy + r * Math.sin(-Math.PI / 2 + (2 * Math.PI * i) / n));
  return p;
};

export const INK_PATHS: InkPath[] = [
  ...[12, 20, 50].flatMap((every) => [
    { name: `zigzag-sparse-${every}ms`, path: zig(100, 100, 6, 60, 120), speed: 2.5, every, size: 8 },
    { name: `zigzag-dense-${every}ms`, path: zig(100, 100, 10, 20, 40), speed: 0.8, every, size: 4 },
  ]),
  { name: 'tick', path: [100, 160, 140, 210, 240, 90], speed: 1.5, every: 16, size: 4 },
  { name: 'circle', path: circle(200, 200, 90, 48), speed: 1.2, every: 16, size: 8 },
];

/** The pointer samples of a path: positions every `every` ms along it at the hand's speed, and the end. */
export function samplesOf(c: InkPath): { points: number[]; times: number[] } {
  const seg: number[] = [0];
  for (let i = 2; i < c.path.length; i += 2) seg.push(seg[seg.length - 1]! + Math.hypot(c.path[i]! - c.path[i - 2]!, c.path[i + 1]! - c.path[i - 1]!));
  const total = seg[seg.length - 1]!;
  const at = (s: number): [number, number] => {
    let k = 1;
    while (k < seg.length - 1 && seg[k]! < s) k++;
    const t = (s - seg[k - 1]!) / Math.max(1e-9, seg[k]! - seg[k - 1]!);
    return [c.path[2 * k - 2]! + (c.path[2 * k]! - c.path[2 * k - 2]!) * t, c.path[2 * k - 1]! + (c.path[2 * k + 1]! - c.path[2 * k - 1]!) * t];
  };
  const points: number[] = [];
  const times: number[] = [];
  const step = c.speed * c.every;
  for (let s = 0, t = 1000; ; s += step, t += c.every) {
    const [x, y] = at(Math.min(s, total));
    // The engine keeps points at least 0.75 units apart.
    if (points.length === 0 || farEnough(points, x, y)) {
      points.push(x, y);
      times.push(t);
    }
    if (s >= total) break;
  }
  return { points, times };
}

/** The pen a stroke is committed with: brush 2 with the board core, pen version 1 without it. */
export type Pen = 'brush2' | 'v1';

/** The committed stroke the engine makes of the samples: brush 2 with the core, else pen version 1. */
export function strokeOf(c: InkPath, pen: Pen, id = 's1'): BObject {
  const { points, times } = samplesOf(c);
  const ink = pen === 'brush2' ? penInk(points, times, true) : null;
  const props: BProps = { points, size: c.size, color: 'black', ...(ink ? { brush: 2, ink } : {}) };
  return { id, type: ObjectType.STROKE, groupId: '', zKey: 'a', props };
}

interface Painted {
  w: number;
  h: number;
  ox: number;
  oy: number;
  px: number;
  mask: Uint8Array;
}

function paint(objects: BObject[], dpr: number, box: [number, number, number, number]): Painted {
  // 960 CSS px for the 1600-unit page.
  const px = (960 / 1600) * dpr;
  const [x0, y0, x1, y1] = box;
  const w = Math.ceil((x1 - x0) * px);
  const h = Math.ceil((y1 - y0) * px);
  const canvas = Object.assign(document.createElement('canvas'), { width: w, height: h });
  const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
  ctx.translate(-x0 * px, -y0 * px);
  const dc: DrawContext = { ctx, scale: px, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => null, math: null };
  for (const o of objects) drawObject(dc, o);
  const data = ctx.getImageData(0, 0, w, h).data;
  const mask = new Uint8Array(w * h);
  for (let i = 0; i < w * h; i++) mask[i] = data[4 * i + 3]! >= 128 ? 1 : 0;
  return { w, h, ox: x0, oy: y0, px, mask };
}

function distToPolyline(p: number[], x: number, y: number): number {
  let best = Infinity;
  for (let i = 0; i + 3 < p.length; i += 2) {
    const ax = p[i]!, ay = p[i + 1]!, dx = p[i + 2]! - ax, dy = p[i + 3]! - ay;
    const l2 = dx * dx + dy * dy;
    const t = l2 > 0 ? Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / l2)) : 0;
    best = Math.min(best, Math.hypot(x - ax - t * dx, y - ay - t * dy));
  }
  if (p.length === 2) best = Math.hypot(x - p[0]!, y - p[1]!);
  return best;
}

function flood(m: Painted, want: number, seeds: number[], seen: Uint8Array): void {
  const stack = seeds;
  while (stack.length) {
    const i = stack.pop()!;
    if (seen[i] || m.mask[i] !== want) continue;
    seen[i] = 1;
    const x = i % m.w, y = (i - x) / m.w;
    for (let dy = -1; dy <= 1; dy++)
      for (let dx = -1; dx <= 1; dx++) {
        if ((dx || dy) && (want === 1 || dx === 0 || dy === 0)) {
          const nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < m.w && ny < m.h) stack.push(ny * m.w + nx);
        }
      }
  }
}

function boxOf(points: number[], pad: number): [number, number, number, number] {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (let i = 0; i < points.length; i += 2) {
    x0 = Math.min(x0, points[i]!); x1 = Math.max(x1, points[i]!);
    y0 = Math.min(y0, points[i + 1]!); y1 = Math.max(y1, points[i + 1]!);
  }
  return [x0 - pad, y0 - pad, x1 + pad, y1 + pad];
}

/** Measures one stroke's pixels against its input polyline. */
export function measure(c: InkPath, dpr: number, pen: Pen): BandResult {
  const o = strokeOf(c, pen);
  const input = o.props.points;
  const m = paint([o], dpr, boxOf(input, 40));
  const css = m.px / dpr;
  // The brush widens to at most 1.1 of its size at rest; the band allows 1.5 px of anti-aliasing besides.
  const band = (c.size / 2) * 1.1 + 1.5 / m.px;
  let outside = 0;
  let outsideBy = 0;
  const inked: number[] = [];
  for (let i = 0; i < m.w * m.h; i++) {
    if (!m.mask[i]) continue;
    const x = m.ox + ((i % m.w) + 0.5) / m.px;
    const y = m.oy + (Math.floor(i / m.w) + 0.5) / m.px;
    inked.push(x, y);
    const d = distToPolyline(input, x, y) - band;
    if (d > 0) {
      outside++;
      outsideBy = Math.max(outsideBy, d * css);
    }
  }
  // The ends are left out: a finished stroke fades out over its last stretch.
  let miss = 0;
  for (let k = 2; k + 2 < input.length; k += 2) {
    let best = Infinity;
    for (let j = 0; j < inked.length; j += 2) best = Math.min(best, Math.hypot(inked[j]! - input[k]!, inked[j + 1]! - input[k + 1]!));
    miss = Math.max(miss, best * css);
  }
  const seen = new Uint8Array(m.w * m.h);
  let parts = 0;
  for (let i = 0; i < m.w * m.h; i++) {
    if (m.mask[i] && !seen[i]) {
      parts++;
      flood(m, 1, [i], seen);
    }
  }
  // Background reachable from the border; what is left unpainted is a hole.
  const border: number[] = [];
  for (let x = 0; x < m.w; x++) border.push(x, (m.h - 1) * m.w + x);
  for (let y = 0; y < m.h; y++) border.push(y * m.w, y * m.w + m.w - 1);
  const bg = new Uint8Array(m.w * m.h);
  flood(m, 0, border, bg);
  // Only near the input: the inside of a closed circle is no hole.
  let holes = 0;
  const inHole = new Uint8Array(m.w * m.h);
  for (let i = 0; i < m.w * m.h; i++) {
    if (m.mask[i] || bg[i] || inHole[i]) continue;
    const before = inHole.reduce((a, b) => a + b, 0);
    flood(m, 0, [i], inHole);
    const area = inHole.reduce((a, b) => a + b, 0) - before;
    // A hole is small, within the stroke's width; what a closed stroke encloses is not.
    if (area < (c.size * m.px) ** 2 * 2) holes += area;
  }
  return { case: `${c.name}@${dpr}x ${pen}`, outside, outsideBy: Math.round(outsideBy * 10) / 10, miss: Math.round(miss * 10) / 10, parts, holes };
}

/**
 * One eraser pass across the middle of the stroke's drawn ink, and one a
 * little off the ink: the pieces must paint only where the stroke did, and
 * a pass that touches no drawn ink must cut nothing.
 */
export function measureErase(c: InkPath, dpr: number, pen: Pen): EraseResult2 {
  const o = strokeOf(c, pen);
  const input = o.props.points;
  const box = boxOf(input, 40);
  const whole = paint([o], dpr, box);
  const r = (12 * 1600) / 960;
  // Across the ink: the middle input point.
  const mid = Math.floor(input.length / 4) * 2;
  const cut = erasePieces(o, input[mid]!, input[mid + 1]!, r, corePen) ?? [];
  const after = paint(cut.map((props, i) => ({ ...o, id: `p${i}`, props })), dpr, box);
  let added = 0;
  for (let i = 0; i < whole.mask.length; i++) {
    if (!after.mask[i]) continue;
    // Anti-aliasing moves by a pixel: only ink with no stroke ink beside it counts.
    const x = i % whole.w, y = (i - x) / whole.w;
    let near = false;
    for (let dy = -1; dy <= 1 && !near; dy++)
      for (let dx = -1; dx <= 1 && !near; dx++) {
        const nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < whole.w && ny < whole.h && whole.mask[ny * whole.w + nx]) near = true;
      }
    if (!near) added++;
  }
  // Off the ink: from each stored point, circles moved away from the ink
  // until no drawn pixel lies under them (the eraser's own cursor shows
  // it clear of the stroke); any of them that cuts, cuts off the ink.
  const ink: number[] = [];
  for (let i = 0; i < whole.mask.length; i++) {
    if (whole.mask[i]) ink.push(whole.ox + ((i % whole.w) + 0.5) / whole.px, whole.oy + (Math.floor(i / whole.w) + 0.5) / whole.px);
  }
  const nearestInk = (x: number, y: number): [number, number, number] => {
    let best = Infinity, bx = x, by = y;
    for (let j = 0; j < ink.length; j += 2) {
      const d = Math.hypot(ink[j]! - x, ink[j + 1]! - y);
      if (d < best) [best, bx, by] = [d, ink[j]!, ink[j + 1]!];
    }
    return [best, bx, by];
  };
  const clear = r + 1 / whole.px;
  let off: { x: number; y: number; d: number } | null = null;
  for (let k = 2; k + 2 < input.length; k += 2) {
    const x = input[k]!, y = input[k + 1]!;
    const [d0, ix, iy] = nearestInk(x, y);
    if (d0 === 0) continue;
    const ux = (x - ix) / d0, uy = (y - iy) / d0;
    // From where the circle just clears the ink, outwards in half pixels while it still cuts.
    for (let s = Math.max(0, clear - d0); ; s += 0.5 / whole.px) {
      const cx = x + ux * s, cy = y + uy * s;
      const [d] = nearestInk(cx, cy);
      if (d < clear) continue;
      if (!erasePieces(o, cx, cy, r, corePen)) break;
      if (!off || d > off.d) off = { x: cx, y: cy, d };
    }
  }
  let offRemoved = 0;
  if (off) {
    const left = paint((erasePieces(o, off.x, off.y, r, corePen) ?? []).map((props, i) => ({ ...o, id: `q${i}`, props })), dpr, box);
    for (let i = 0; i < whole.mask.length; i++) if (whole.mask[i] && !left.mask[i]) offRemoved++;
  }
  const css = whole.px / dpr;
  return { case: `${c.name}@${dpr}x ${pen}`, added, cutOffInk: !!off, offBy: off ? Math.round(off.d * css * 10) / 10 : 0, offRemoved, pieces: cut.length, size: c.size };
}

/** A picture of one case for looking at: the ink, the input polyline in red over it, and after the eraser pass below. */
export function inkCasePng(name: string, dpr: number, pen: Pen): string {
  const c = INK_PATHS.find((p) => p.name === name)!;
  const o = strokeOf(c, pen);
  const input = o.props.points;
  const [x0, y0, x1, y1] = boxOf(input, 40);
  const px = (960 / 1600) * dpr;
  const h = Math.ceil((y1 - y0) * px);
  const canvas = Object.assign(document.createElement('canvas'), { width: Math.ceil((x1 - x0) * px), height: 2 * h });
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const r = (12 * 1600) / 960;
  const mid = Math.floor(input.length / 4) * 2;
  const cut = erasePieces(o, input[mid]!, input[mid + 1]!, r, corePen) ?? [];
  for (const [k, objs] of [[0, [o]], [1, cut.map((props, i) => ({ ...o, id: `p${i}`, props }))]] as const) {
    ctx.setTransform(px, 0, 0, px, -x0 * px, -y0 * px + k * h);
    const dc: DrawContext = { ctx, scale: 1, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => null, math: null };
    for (const x of objs) drawObject(dc, x);
    ctx.strokeStyle = 'rgba(255,0,0,0.8)';
    ctx.lineWidth = 1 / px;
    ctx.beginPath();
    for (let i = 0; i < input.length; i += 2) ctx.lineTo(input[i]!, input[i + 1]!);
    ctx.stroke();
    ctx.fillStyle = 'rgba(255,0,0,0.8)';
    for (let i = 0; i < input.length; i += 2) ctx.fillRect(input[i]! - 1 / px, input[i + 1]! - 1 / px, 2 / px, 2 / px);
  }
  return canvas.toDataURL('image/png');
}
