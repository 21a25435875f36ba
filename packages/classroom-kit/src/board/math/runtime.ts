// Readiness of formulas: the engine and the three web fonts, loaded lazily;
// measuring and paint data once ready.

import { setMathMeasure, type MathBox } from '../model/layout';
import type { BObject, BProps } from '../model/types';
import { clearLayoutCache, layoutMath } from './api';
import { registerMathFonts } from './fonts';
import type { MathLayout } from './layout-record';
import { ensureBoardMath, type MathRuntime } from './load';

export type MathReadiness = 'idle' | 'loading' | 'ready' | 'failed';

/** The faces formulas need, with the text each is checked against. */
export const MATH_FONTS: readonly { font: string; sample: string; required: boolean }[] = [
  { font: '400 20px "Vantor Math"', sample: '∑√', required: true },
  { font: 'italic 400 20px "Nunito Math Italic"', sample: 'xy', required: false },
  { font: '400 20px "Nunito"', sample: '0', required: false },
  { font: '800 20px "Nunito"', sample: '0', required: false },
];
export const FONT_WAIT_MS = 2_500;
/** A failed load is tried once more at the next request, then formulas stay text. */
export const MATH_ATTEMPTS = 2;

export interface FontLoader {
  load(font: string, text?: string): Promise<unknown[]>;
  add?(face: FontFace): unknown;
}

export interface ReadinessEnv {
  engine: () => Promise<MathRuntime | null>;
  /** The document's font loading; absent without a document (tests, the worker). */
  fonts: FontLoader | undefined;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (t: unknown) => void;
}

function pageEnv(): ReadinessEnv {
  const doc = (globalThis as { document?: { fonts?: FontLoader } }).document;
  return {
    engine: ensureBoardMath,
    fonts: doc?.fonts,
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>),
  };
}

/** Resolves to the faces loaded, or null when the wait ran out or failed. */
function loadFont(env: ReadinessEnv, fonts: FontLoader, font: string, sample: string): Promise<unknown[] | null> {
  return new Promise((resolve) => {
    const timer = env.setTimer(() => resolve(null), FONT_WAIT_MS);
    fonts.load(font, sample).then(
      (faces) => {
        env.clearTimer(timer);
        resolve(faces);
      },
      () => {
        env.clearTimer(timer);
        resolve(null);
      },
    );
  });
}

async function fontsLoaded(env: ReadinessEnv): Promise<boolean> {
  const fonts = env.fonts;
  if (!fonts) return true;
  if (fonts.add) registerMathFonts(fonts as { add(face: FontFace): unknown });
  const results = await Promise.all(MATH_FONTS.map((f) => loadFont(env, fonts, f.font, f.sample)));
  // The other faces fall back to the system's; the math face has no stand-in.
  return MATH_FONTS.every((f, i) => !f.required || (results[i]?.length ?? 0) > 0);
}

export class MathReady {
  private stateNow: MathReadiness = 'idle';
  private attempts = 0;
  private epochNow = 0;
  private pending: Promise<void> | null = null;
  private readonly ready = new Set<() => void>();
  private readonly failed = new Set<() => void>();

  constructor(private readonly env: ReadinessEnv = pageEnv()) {}

  get state(): MathReadiness {
    return this.stateNow;
  }

  /** Failed and not tried again: formulas stay text until the page reloads. */
  get final(): boolean {
    return this.stateNow === 'failed' && this.attempts >= MATH_ATTEMPTS;
  }

  /** Goes up on every outcome, so that drawings made before it are redone. */
  get epoch(): number {
    return this.epochNow;
  }

  /** Idempotent and never waits: starts loading when it may. */
  request(): Promise<void> {
    if (this.stateNow === 'ready' || this.stateNow === 'loading') return this.pending ?? Promise.resolve();
    if (this.stateNow === 'failed' && this.attempts >= MATH_ATTEMPTS) return Promise.resolve();
    this.stateNow = 'loading';
    this.attempts += 1;
    this.pending = this.load();
    return this.pending;
  }

  onReady(listener: () => void): () => void {
    this.ready.add(listener);
    return () => this.ready.delete(listener);
  }

  onFailed(listener: () => void): () => void {
    this.failed.add(listener);
    return () => this.failed.delete(listener);
  }

  private async load(): Promise<void> {
    let ok = false;
    try {
      const rt = await this.env.engine();
      ok = rt !== null && (await fontsLoaded(this.env));
    } catch {
      ok = false;
    }
    this.stateNow = ok ? 'ready' : 'failed';
    this.epochNow += 1;
    clearLayoutCache();
    if (ok) setMathMeasure(measureMath);
    for (const l of [...(ok ? this.ready : this.failed)]) {
      try {
        l();
      } catch {
        // A listener's failure is its own.
      }
    }
  }
}

let page: MathReady | null = null;
const pageReady = (): MathReady => (page ??= new MathReady());

/** Tests: a readiness of their own (or the page's again with null). */
export function setMathReady(ready: MathReady | null): void {
  page = ready;
}

export const requestMath = (): Promise<void> => pageReady().request();
export const mathReady = (): boolean => pageReady().state === 'ready';
export const mathFailed = (): boolean => pageReady().state === 'failed';
/** Loading failed for good: formulas are drawn in their framed text form. */
export const mathGaveUp = (): boolean => pageReady().final;
export const mathEpoch = (): number => pageReady().epoch;
export const onMathReady = (listener: () => void): (() => void) => pageReady().onReady(listener);
export const onMathFailed = (listener: () => void): (() => void) => pageReady().onFailed(listener);

/** What paintMath draws, or undefined when formulas are not ready or this one fails. */
export function mathPaintData(latex: string, fontSize: number, bold: boolean): MathLayout | undefined {
  if (!mathReady()) return undefined;
  const res = layoutMath(latex, { size: Math.max(1, Math.round(fontSize * 1000)), bold });
  return res.ok ? res.value : undefined;
}

/** A formula run's box in board units; undefined means "estimate it as text". */
export function measureMath(latex: string, fontSize: number, bold: boolean): MathBox | undefined {
  const layout = mathPaintData(latex, fontSize, bold);
  if (!layout) return undefined;
  return { w: layout.w / 1000, ascent: layout.ascent / 1000, descent: layout.descent / 1000 };
}

export const hasMathProps = (props: BProps | undefined): boolean => props?.runs?.some((r) => !!r.math) ?? false;

export const hasMath = (objects: Iterable<BObject>): boolean => {
  for (const o of objects) if (hasMathProps(o.props)) return true;
  return false;
};

/** Before a page is exported as an image: waits for formulas only when it has some; never rejects. */
export async function prepareMath(objects: Iterable<BObject>): Promise<void> {
  if (!hasMath(objects)) return;
  try {
    await requestMath();
  } catch {
    // The export draws the text form.
  }
}
