import { afterEach, describe, expect, it, vi } from 'vitest';
import { setMathRuntimeSource } from './api';
import { MathEditSession } from './edit';
import { MathRuntime } from './instance';
import { MATH_ABI_VERSION, OP } from './ops';
import { mathDouble } from './test-module';
import { editReply } from './test-replies';

const ctx = { grade: 7, family: 'MATH' as const, label: '', language: 'vi' as const };

function useDouble(trapOp?: number, reply = editReply('x^2', 5)): MathRuntime {
  const rt = MathRuntime.fromModule(mathDouble({ reply, trapOp }), MATH_ABI_VERSION, { warn: vi.fn(), error: vi.fn() })!;
  setMathRuntimeSource(() => rt);
  return rt;
}

afterEach(() => setMathRuntimeSource(null));

describe('editor sessions', () => {
  it('opens with its first output and keeps the last formula', () => {
    useDouble();
    const opened = MathEditSession.open(ctx, 'x^2');
    expect(opened.ok).toBe(true);
    if (!opened.ok) return;
    expect(opened.value.output.latex).toBe('x^2');
    expect(opened.value.session.alive).toBe(true);
    expect(opened.value.session.snapshot()).toEqual({ latex: 'x^2', text: 'x^2', pending: '' });
  });

  it('dies on a trap during EDIT_EXEC while snapshot still gives the last formula', () => {
    const rt = useDouble(OP.EDIT_EXEC);
    const opened = MathEditSession.open(ctx, 'x^2');
    if (!opened.ok) throw new Error('not opened');
    const s = opened.value.session;
    expect(s.exec({ cmd: 'key', text: 'a' })).toEqual({ ok: false, reason: 'trap' });
    expect(rt.epoch).toBe(1);
    expect(s.alive).toBe(false);
    expect(s.refresh()).toEqual({ ok: false, reason: 'no_session' });
    expect(s.snapshot().latex).toBe('x^2');
    const call = vi.spyOn(rt, 'call');
    s.close();
    s.close();
    expect(call).not.toHaveBeenCalled();
  });

  it('is dead after the engine says NO_SESSION, and closes only while alive', () => {
    const rt = useDouble();
    const opened = MathEditSession.open(ctx, 'x');
    if (!opened.ok) throw new Error('not opened');
    const s = opened.value.session;
    const call = vi.spyOn(rt, 'call').mockReturnValueOnce(new Uint8Array([7]));
    expect(s.refresh()).toEqual({ ok: false, reason: 'no_session' });
    expect(s.alive).toBe(false);
    s.close();
    expect(call).toHaveBeenCalledTimes(1);
  });

  it('counts an output that does not decode as abi and says so', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    useDouble(undefined, [0, 1, 0, 0, 0]);
    expect(MathEditSession.open(ctx, 'x')).toEqual({ ok: false, reason: 'abi' });
    expect(warn).toHaveBeenCalledWith('board-math: kết quả bộ soạn hỏng');
  });

  it('edits with the real engine: typing, a written calculation, eviction of the ninth', async () => {
    const { mathBytes } = await import('./test-module');
    const rt = MathRuntime.fromModule(new WebAssembly.Module(mathBytes()), MATH_ABI_VERSION)!;
    setMathRuntimeSource(() => rt);
    const opened = MathEditSession.open(ctx, '');
    if (!opened.ok) throw new Error(opened.reason);
    const s = opened.value.session;
    for (const text of ['x', '^', '2']) s.exec({ cmd: 'key', text });
    const typed = s.exec({ cmd: 'buildUp' });
    expect(typed.ok && [typed.value.latex, typed.value.pending, typed.value.caret !== null]).toEqual(['x^{2}', '', true]);
    expect(s.variables()).toEqual({ ok: true, value: ['x'] });
    expect(s.substitute([['x', '3']])).toEqual({ ok: true, value: '3^{2}' });
    s.exec({ cmd: 'setLatex', latex: '47+85' });
    const calc = s.exec({ cmd: 'toColumn' });
    expect(calc.ok && calc.value.calc).toMatchObject({ op: 'add', current: 0, next: 1 });
    expect(calc.ok && calc.value.calc!.cells.map((c) => c.kind)).toEqual(['result', 'result', 'result']);
    const others = Array.from({ length: 8 }, () => MathEditSession.open(ctx, 'y'));
    expect(others.every((o) => o.ok)).toBe(true);
    expect(s.refresh()).toEqual({ ok: false, reason: 'no_session' });
    expect(s.snapshot().latex).toContain('\\begin{array}');
    for (const o of others) if (o.ok) o.value.session.close();
  });
});
