import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearLayoutCache,
  failOf,
  FAILED_CACHE_SIZE,
  fallbackText,
  flagsOf,
  LAYOUT_CACHE_SIZE,
  layoutCacheSize,
  layoutMath,
  run,
  setMathRuntimeSource,
  validateMath,
} from './api';
import { MathRuntime } from './instance';
import { MATH_ABI_VERSION, OP } from './ops';
import { layoutReply } from './test-replies';
import { mathBytes, mathDouble, type MathDoubleSpec } from './test-module';

const quiet = { warn: vi.fn(), error: vi.fn() };

function useDouble(spec: MathDoubleSpec): MathRuntime {
  const rt = MathRuntime.fromModule(mathDouble(spec), MATH_ABI_VERSION, quiet)!;
  setMathRuntimeSource(() => rt);
  return rt;
}

afterEach(() => {
  setMathRuntimeSource(null);
  vi.restoreAllMocks();
});

describe('calling an op', () => {
  it('is not_loaded without a runtime', () => {
    setMathRuntimeSource(() => null);
    expect(run(OP.VERSION)).toEqual({ ok: false, reason: 'not_loaded' });
  });

  it.each<[string, number[], string]>([
    ['an empty reply', [], 'abi'],
    ['an unknown status', [9], 'abi'],
    ['BAD_LATEX', [1], 'bad_latex'],
    ['OUT_OF_BUDGET', [2], 'budget'],
    ['TOO_DEEP', [3], 'too_deep'],
    ['TOO_MANY_NODES', [4], 'too_many_nodes'],
    ['UNIMPLEMENTED', [5], 'unimplemented'],
    ['NO_SESSION', [7], 'no_session'],
    ['INVALID with its reason', [6, 7], 'format_char'],
    ['INVALID with an unknown reason', [6, 42], 'abi'],
  ])('maps %s', (_n, reply, reason) => {
    useDouble({ reply });
    expect(validateMath('x')).toEqual({ ok: false, reason });
  });

  it('answers trap when the call traps, and a short body as abi', () => {
    useDouble({ trapOp: OP.VALIDATE, reply: [0, 3, 0, 0, 0] });
    expect(validateMath('x')).toEqual({ ok: false, reason: 'trap' });
    // OK, then a string length of 3 with no bytes after it.
    expect(fallbackText('x')).toEqual({ ok: false, reason: 'abi' });
  });

  it('runs the real engine', () => {
    const rt = MathRuntime.fromModule(new WebAssembly.Module(mathBytes()), MATH_ABI_VERSION)!;
    setMathRuntimeSource(() => rt);
    expect(validateMath('\\frac{1}{2}')).toEqual({ ok: true, value: null });
    expect(fallbackText('\\frac{1}{2}')).toEqual({ ok: true, value: '1/2' });
    const laid = layoutMath('x^2');
    expect(laid.ok && laid.value.items.length).toBe(2);
    expect(laid.ok && laid.value.hash).toMatch(/^[0-9a-f]{16}$/);
    expect(layoutMath('\\frac{')).toEqual({ ok: false, reason: 'bad_latex' });
  });

  it('writes the flags byte and reads INVALID reasons', () => {
    expect(flagsOf({ ruled: true, showSlots: true, bold: true })).toBe(7);
    expect(flagsOf({ bold: true })).toBe(4);
    expect(failOf(6, 1)).toBe('empty');
    expect(failOf(6, 9)).toBe('text_too_long');
  });
});

describe('the layout cache', () => {
  it('decodes a layout with its hash high word first and keeps it', () => {
    const rt = useDouble({ reply: layoutReply({ flags: 3 }) });
    const call = vi.spyOn(rt, 'call');
    const a = layoutMath('x');
    expect(a.ok && a.value.hash).toBe('0123456789abcdef');
    expect(a.ok && [a.value.unsupported, a.value.hasRaw, a.value.items.map((i) => i.tag)]).toEqual([true, true, ['glyph', 'rule', 'path']]);
    const b = layoutMath('x');
    expect(b.ok && b.value).toBe(a.ok && a.value);
    expect(call).toHaveBeenCalledTimes(1);
    // The key holds the size and the flags.
    layoutMath('x', { size: 30_000 });
    layoutMath('x', { bold: true });
    expect(call).toHaveBeenCalledTimes(3);
  });

  it('fails a layout with item tag 4 as abi and does not cache it', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    useDouble({ reply: layoutReply({ items: [1, 4] }) });
    expect(layoutMath('x')).toEqual({ ok: false, reason: 'abi' });
    expect(layoutCacheSize()).toBe(0);
    expect(warn.mock.calls[0]![0]).toBe('board-math: kết quả dàn trang hỏng');
  });

  it('recomputes the first of 513 distinct layouts', () => {
    const rt = useDouble({ reply: layoutReply() });
    const call = vi.spyOn(rt, 'call');
    for (let i = 0; i <= LAYOUT_CACHE_SIZE; i++) layoutMath(`x_{${i}}`);
    expect(layoutCacheSize()).toBe(LAYOUT_CACHE_SIZE);
    expect(call).toHaveBeenCalledTimes(LAYOUT_CACHE_SIZE + 1);
    layoutMath('x_{0}');
    expect(call).toHaveBeenCalledTimes(LAYOUT_CACHE_SIZE + 2);
    // A hit moves to the most recent place: x_{2} outlives x_{1}.
    layoutMath('x_{2}');
    layoutMath('y');
    layoutMath('x_{2}');
    expect(call).toHaveBeenCalledTimes(LAYOUT_CACHE_SIZE + 3);
  });
});

describe('formulas that fail for good', () => {
  it('draws a trapping formula as text on later repaints without calling the engine again', () => {
    const rt = useDouble({ trapOp: OP.LAYOUT, reply: layoutReply() });
    for (let i = 0; i < 5; i++) expect(layoutMath('\\bad')).toEqual({ ok: false, reason: 'trap' });
    expect(rt.lost).toBe(1);
    expect(rt.epoch).toBe(1);
  });

  it('remembers parse failures, boundedly, and forgets them when the cache is cleared', () => {
    const rt = useDouble({ reply: [3] });
    const call = vi.spyOn(rt, 'call');
    for (let i = 0; i <= FAILED_CACHE_SIZE; i++) expect(layoutMath(`f${i}`)).toEqual({ ok: false, reason: 'too_deep' });
    layoutMath('f1');
    expect(call).toHaveBeenCalledTimes(FAILED_CACHE_SIZE + 1);
    layoutMath('f0');
    expect(call).toHaveBeenCalledTimes(FAILED_CACHE_SIZE + 2);
    clearLayoutCache();
    layoutMath('f1');
    expect(call).toHaveBeenCalledTimes(FAILED_CACHE_SIZE + 3);
  });

  it('does not remember not_loaded', () => {
    let rt: MathRuntime | null = null;
    setMathRuntimeSource(() => rt);
    expect(layoutMath('x')).toEqual({ ok: false, reason: 'not_loaded' });
    rt = MathRuntime.fromModule(mathDouble({ reply: layoutReply() }), MATH_ABI_VERSION)!;
    expect(layoutMath('x').ok).toBe(true);
  });
});
