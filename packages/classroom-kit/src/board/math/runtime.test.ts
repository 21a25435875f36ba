import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentMathMeasure, setMathMeasure } from '../model/layout';
import { setMathRuntimeSource } from './api';
import { MathRuntime } from './instance';
import { MATH_ABI_VERSION } from './ops';
import { FONT_WAIT_MS, MathReady, mathPaintData, setMathReady, type FontLoader, type ReadinessEnv } from './runtime';
import { mathDouble } from './test-module';
import { layoutReply } from './test-replies';

const rt = () => MathRuntime.fromModule(mathDouble({ reply: layoutReply() }), MATH_ABI_VERSION)!;

function env(fonts: FontLoader | undefined, engine: () => Promise<MathRuntime | null> = async () => rt()): ReadinessEnv {
  return { engine, fonts, setTimer: (fn, ms) => setTimeout(fn, ms), clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>) };
}

const fontsWith = (faces: (font: string) => unknown[] | 'hang'): FontLoader => ({
  load: (font) => {
    const got = faces(font);
    return got === 'hang' ? new Promise(() => {}) : Promise.resolve(got);
  },
});

afterEach(() => {
  vi.useRealTimers();
  setMathReady(null);
  setMathRuntimeSource(null);
  setMathMeasure(null);
});

describe('readiness', () => {
  it('is ready without a document, counts an epoch and registers measuring', async () => {
    const r = new MathReady(env(undefined));
    const ready = vi.fn();
    r.onReady(ready);
    const p = r.request();
    expect(r.state).toBe('loading');
    await p;
    expect([r.state, r.epoch, ready.mock.calls.length]).toEqual(['ready', 1, 1]);
    expect(currentMathMeasure()).not.toBeNull();
    await r.request();
    expect(r.epoch).toBe(1);
  });

  it.each<[string, (font: string) => unknown[] | 'hang', string]>([
    ['every face loads', () => [{}], 'ready'],
    ['only the text faces are missing', (f) => (f.includes('Vantor') ? [{}] : []), 'ready'],
    ['the math face has no face', (f) => (f.includes('Vantor') ? [] : [{}]), 'failed'],
    ['the math face never answers', (f) => (f.includes('Vantor') ? 'hang' : [{}]), 'failed'],
  ])('with fonts: %s', async (_n, faces, want) => {
    vi.useFakeTimers();
    const r = new MathReady(env(fontsWith(faces)));
    const p = r.request();
    await vi.advanceTimersByTimeAsync(FONT_WAIT_MS + 1);
    await p;
    expect(r.state).toBe(want);
  });

  it('tries a failed load once more at the next request, then stays failed', async () => {
    const engine = vi.fn(async () => null);
    const r = new MathReady(env(undefined, engine));
    const failed = vi.fn();
    r.onFailed(failed);
    await r.request();
    expect([r.state, r.final, r.epoch]).toEqual(['failed', false, 1]);
    await r.request();
    await r.request();
    expect([r.state, r.final, r.epoch]).toEqual(['failed', true, 2]);
    expect(engine).toHaveBeenCalledTimes(2);
    expect(failed).toHaveBeenCalledTimes(2);
  });
});

describe('paint data', () => {
  it('is nothing before ready, then the layout at the size in thousandths', async () => {
    const r = new MathReady(env(undefined));
    setMathReady(r);
    const engine = rt();
    setMathRuntimeSource(() => engine);
    expect(mathPaintData('x', 45, false)).toBeUndefined();
    await r.request();
    const call = vi.spyOn(engine, 'call');
    expect(mathPaintData('x', 45, false)?.w).toBe(12000);
    expect(call.mock.calls[0]![1]!.slice(5, 9)).toEqual(new Uint8Array([0xc8, 0xaf, 0, 0]));
    expect(currentMathMeasure()!('x', 45, false)).toEqual({ w: 12, ascent: -30, descent: 9 });
  });
});
