// Board objects as the render worker takes them: packed colours, f32
// points, radians, resolved run colours and laid-out formulas.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { cdegToRad } from '../model/geometry';
import type { BObject, BProps } from '../model/types';
import type { InkPalette } from '../render/colors';
import { gpuKindOf, rgba8, UNKNOWN_INK, type Box4, type GpuLive, type GpuMath, type GpuObject, type GpuRun } from './protocol';

export interface ObjectEnv {
  palette: InkPalette;
  /** The page is a chalkboard: its palette, highlights drawn over. */
  chalk: boolean;
  /** Laid-out formula of a run, or undefined when it cannot be laid out. */
  math?(latex: string, fontSize: number, bold: boolean): Omit<GpuMath, 'latex' | 'fontSize' | 'bold'> | undefined;
  /** The formula engine gave up: text forms get a dashed frame in this colour. */
  mathFallback?: string;
}

const ROTATES = new Set<ObjectType>([ObjectType.TEXT, ObjectType.IMAGE, ObjectType.RECT, ObjectType.ELLIPSE, ObjectType.POLYGON, ObjectType.LINE, ObjectType.ARROW]);

export function inkCss(palette: InkPalette, token: string | undefined): string {
  return (token !== undefined && (palette as unknown as Record<string, string>)[token]) || UNKNOWN_INK;
}

function geometry(type: ObjectType, p: BProps): { size: number; pts: Float32Array; box?: Box4; rot: number; dash?: boolean; ink?: Uint8Array } {
  const out: ReturnType<typeof geometry> = { size: p.size ?? 4, pts: new Float32Array(p.points), rot: ROTATES.has(type) && p.rotation ? cdegToRad(p.rotation) : 0 };
  if (p.box) out.box = [p.box.x, p.box.y, p.box.w, p.box.h];
  if (p.dashed) out.dash = true;
  if (type === ObjectType.STROKE && p.brush === 2 && p.ink) out.ink = new Uint8Array(p.ink);
  return out;
}

const mathKey = (fontSize: number, bold: boolean, latex: string): string => `${fontSize}|${bold ? 1 : 0}|${latex}`;

export function toGpuObject(h: number, o: Pick<BObject, 'type' | 'props'>, env: ObjectEnv): GpuObject {
  const p = o.props;
  const css = inkCss(env.palette, p.color);
  const g: GpuObject = { h, type: o.type, color: rgba8(css), css, ...geometry(o.type, p) };
  if (o.type === ObjectType.HIGHLIGHT && env.chalk) g.over = true;
  if (o.type === ObjectType.IMAGE && p.assetId) g.assetId = p.assetId;
  if (o.type === ObjectType.TEXT) {
    g.text = p.text ?? '';
    g.fontSize = p.fontSize;
    if (p.bold) g.bold = true;
    if (p.italic) g.italic = true;
    if (p.trace) g.trace = true;
    const runs = p.runs ?? [];
    if (runs.length >= 2 || runs.some((r) => r.math)) {
      g.runs = runs.map((r): GpuRun => ({ text: r.text, color: inkCss(env.palette, r.color ?? p.color), fontSize: r.fontSize ?? p.fontSize ?? 24, ...(r.bold ? { bold: true } : {}), ...(r.italic ? { italic: true } : {}), ...(r.math ? { math: r.math } : {}) }));
      const seen = new Map<string, GpuMath>();
      for (const r of g.runs) {
        if (!r.math) continue;
        const k = mathKey(r.fontSize, !!r.bold, r.math);
        if (seen.has(k)) continue;
        const m = env.math?.(r.math, r.fontSize, !!r.bold);
        if (m) seen.set(k, { latex: r.math, fontSize: r.fontSize, bold: !!r.bold, ...m });
      }
      if (seen.size > 0) g.math = [...seen.values()];
      if (env.mathFallback) g.mathFallback = env.mathFallback;
    }
  }
  return g;
}

export function toGpuLive(h: number, o: Pick<BObject, 'type' | 'props'>, alpha: number, env: ObjectEnv): GpuLive | null {
  if (gpuKindOf({ type: o.type }) === undefined) return null;
  const css = inkCss(env.palette, o.props.color);
  const g = geometry(o.type, o.props);
  return { h, type: o.type, color: rgba8(css), alpha, ...g, ...(o.type === ObjectType.HIGHLIGHT && env.chalk ? { over: true } : {}) };
}
