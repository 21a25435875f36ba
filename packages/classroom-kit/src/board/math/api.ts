// The synchronous formula API over the engine: every call answers a
// MathResult and never throws into the board.

import { Reader, Writer } from '../core/wire';
import { readLayout, type MathLayout } from './layout-record';
import type { MathRuntime } from './instance';
import { pageMathRuntime } from './registry';
import { OP, ST, STATUS_REASONS, VALIDATION_REASONS, mathFail, mathOk, type MathFail, type MathResult } from './ops';

export { readLayout } from './layout-record';
export type { MathBoxed, MathItem, MathLayout, MathStop } from './layout-record';

export const FAMILIES = ['MATH', 'PHYSICS', 'CHEMISTRY', 'BIOLOGY', 'SCIENCE', 'INFORMATICS', 'OTHER'] as const;
export type Family = (typeof FAMILIES)[number];

/** 45 board units, in thousandths. */
export const DEFAULT_MATH_SIZE = 45_000;
export const LAYOUT_CACHE_SIZE = 512;
/** Formulas that failed for good, remembered so that repaints draw them as text at once. */
export const FAILED_CACHE_SIZE = 256;

export interface TypingContext {
  /** 1 to 12; 0 = unknown (the rules of grades 6 to 12). */
  grade: number;
  family: Family;
  /** Subject name, may be empty. */
  label: string;
  language: 'vi' | 'en';
}

export interface LayoutOptions {
  /** Thousandths of a board unit per em. */
  size?: number;
  ruled?: boolean;
  showSlots?: boolean;
  bold?: boolean;
}

export function writeCtx(w: Writer, ctx: TypingContext): Writer {
  const family = FAMILIES.indexOf(ctx.family);
  return w
    .u32(ctx.grade >>> 0)
    .u8(family < 0 ? FAMILIES.indexOf('OTHER') : family)
    .str(ctx.label)
    .u8(ctx.language === 'en' ? 1 : 0);
}

/** The layout flags byte. */
export function flagsOf(o: LayoutOptions): number {
  return (o.ruled ? 1 : 0) | (o.showSlots ? 2 : 0) | (o.bold ? 4 : 0);
}

/** The reason a non-OK status (and, for INVALID, its reason byte) stands for. */
export function failOf(status: number, reason?: number): MathFail {
  if (status === ST.INVALID) return (reason !== undefined && VALIDATION_REASONS[reason]) || 'abi';
  return STATUS_REASONS[status] ?? 'abi';
}

let runtimeSource: () => MathRuntime | null = pageMathRuntime;

/** Tests: the runtime the API calls. */
export function setMathRuntimeSource(source: (() => MathRuntime | null) | null): void {
  runtimeSource = source ?? pageMathRuntime;
  clearLayoutCache();
}

/** The runtime the API calls now. */
export const currentMathRuntime = (): MathRuntime | null => runtimeSource();

/** One op: a reader positioned after the OK byte, or why not. */
export function run(op: number, write?: (w: Writer) => void): MathResult<Reader> {
  const rt = runtimeSource();
  if (!rt) return mathFail('not_loaded');
  let request: Uint8Array | null = null;
  if (write) {
    const w = new Writer();
    write(w);
    request = w.bytes();
  }
  const reply = rt.call(op, request);
  if (reply === 'trap') return mathFail('trap');
  if (!reply || reply.length === 0) return mathFail('abi');
  const status = reply[0]!;
  if (status === ST.OK) {
    const r = new Reader(reply);
    r.u8();
    return mathOk(r);
  }
  return mathFail(failOf(status, reply[1]));
}

/** A reply body read by its layout; a short or odd reply counts as `abi`. */
function decoded<T>(res: MathResult<Reader>, read: (r: Reader) => T): MathResult<T> {
  if (!res.ok) return res;
  try {
    return mathOk(read(res.value));
  } catch {
    return mathFail('abi');
  }
}

const empty = (res: MathResult<Reader>): MathResult<null> => (res.ok ? mathOk(null) : res);

export const validateMath = (latex: string): MathResult<null> => empty(run(OP.VALIDATE, (w) => w.str(latex)));

export const validateRun = (latex: string, text: string): MathResult<null> =>
  empty(run(OP.VALIDATE_RUN, (w) => w.str(latex).str(text)));

export const fallbackText = (latex: string): MathResult<string> =>
  decoded(run(OP.FALLBACK_TEXT, (w) => w.str(latex)), (r) => r.str());

// Both caches in insertion order, the most recent last.
const layouts = new Map<string, MathLayout>();
const failed = new Map<string, MathFail>();
let cachedFor: MathRuntime | null = null;

export function clearLayoutCache(): void {
  layouts.clear();
  failed.clear();
}

export const layoutCacheSize = (): number => layouts.size;

// Failures that the same formula would meet again on the same engine.
const lasting = (reason: MathFail): boolean => reason !== 'not_loaded';

function remember<V>(map: Map<string, V>, key: string, value: V, cap: number): void {
  if (map.size >= cap) map.delete(map.keys().next().value!);
  map.set(key, value);
}

/** The laid-out formula, shared: cached layouts must not be changed. */
export function layoutMath(latex: string, options: LayoutOptions = {}): MathResult<MathLayout> {
  const asked = options.size ?? DEFAULT_MATH_SIZE;
  const size = Number.isFinite(asked) ? Math.max(1, Math.round(asked)) : DEFAULT_MATH_SIZE;
  const flags = flagsOf(options);
  const key = `${size}|${flags}|${latex}`;
  const rt = runtimeSource();
  if (rt !== cachedFor) {
    // Another engine lays out differently: nothing cached carries over.
    clearLayoutCache();
    cachedFor = rt;
  }
  const hit = layouts.get(key);
  if (hit) {
    layouts.delete(key);
    layouts.set(key, hit);
    return mathOk(hit);
  }
  const known = failed.get(key);
  if (known) return mathFail(known);
  const res = run(OP.LAYOUT, (w) => w.str(latex).i32(size).u8(flags));
  let out: MathResult<MathLayout>;
  if (!res.ok) {
    out = res;
  } else {
    try {
      out = mathOk(readLayout(res.value));
    } catch (e) {
      console.warn('board-math: kết quả dàn trang hỏng', e);
      out = mathFail('abi');
    }
  }
  if (out.ok) remember(layouts, key, out.value, LAYOUT_CACHE_SIZE);
  else if (lasting(out.reason)) remember(failed, key, out.reason, FAILED_CACHE_SIZE);
  return out;
}

export type TypingMode = 'commit' | 'preview';

export const convertTyping = (keys: string, ctx: TypingContext, mode: TypingMode): MathResult<{ latex: string; text: string }> =>
  decoded(
    run(OP.CONVERT, (w) => writeCtx(w, ctx).u8(mode === 'preview' ? 1 : 0).str(keys)),
    (r) => ({ latex: r.str(), text: r.str() }),
  );

export const typingChips = (keys: string, ctx: TypingContext): MathResult<string[]> =>
  decoded(run(OP.CHIPS, (w) => writeCtx(w, ctx).str(keys)), (r) => r.strs());

export function textLineMetrics(size: number, runs: readonly { ascent: number; descent: number }[]): MathResult<{ height: number; baseline: number }> {
  return decoded(
    run(OP.TEXT_LINE_METRICS, (w) => {
      w.i32(size).u32(runs.length);
      for (const r of runs) w.i32(r.ascent).i32(r.descent);
    }),
    (r) => ({ height: r.i32(), baseline: r.i32() }),
  );
}

export const ruledSize = (): MathResult<number> => decoded(run(OP.RULED_SIZE), (r) => r.i32());

export { decoded as decodeReply };
