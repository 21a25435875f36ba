import { describe, expect, it, vi } from 'vitest';
import { MathRuntime } from './instance';
import { MathLoader, type MathLoaderEnv } from './load';
import { MATH_ABI_VERSION, OP } from './ops';
import { mathBytes, mathDouble } from './test-module';

const log = () => ({ warn: vi.fn(), error: vi.fn() });

const wasmResponse = (bytes: Uint8Array, type: string, status = 200): Response =>
  new Response(status === 200 ? bytes.slice() : 'missing', { status, headers: { 'content-type': type } });

function env(fetchModule: () => Promise<Response>): MathLoaderEnv & { log: ReturnType<typeof log> } {
  return { wasm: WebAssembly, fetchModule, log: log() };
}

describe('loading the engine', () => {
  it('compiles from the whole body when the content type is not application/wasm', async () => {
    const streaming = vi.spyOn(WebAssembly, 'compileStreaming');
    const e = env(async () => wasmResponse(mathBytes(), 'application/octet-stream'));
    const rt = await new MathLoader(e).ensure();
    expect(rt).toBeInstanceOf(MathRuntime);
    expect(streaming).not.toHaveBeenCalled();
    expect(e.log.warn).not.toHaveBeenCalled();
    streaming.mockRestore();
  });

  it('streams when the server says application/wasm', async () => {
    const streaming = vi.spyOn(WebAssembly, 'compileStreaming');
    const rt = await new MathLoader(env(async () => wasmResponse(mathBytes(), 'application/wasm'))).ensure();
    expect(rt).not.toBeNull();
    expect(streaming).toHaveBeenCalledTimes(1);
    streaming.mockRestore();
  });

  it('yields nothing for another ABI, says so, and does not fetch again', async () => {
    const compile = vi.spyOn(WebAssembly, 'compile').mockResolvedValue(mathDouble({ version: 3 }));
    const fetchModule = vi.fn(async () => wasmResponse(new Uint8Array(8), 'text/plain'));
    const e = env(fetchModule);
    const loader = new MathLoader(e);
    expect(await loader.ensure()).toBeNull();
    expect(await loader.ensure()).toBeNull();
    expect(fetchModule).toHaveBeenCalledTimes(1);
    expect(e.log.warn).toHaveBeenCalledWith('board-math: lệch ABI — công thức vẽ dạng chữ');
    compile.mockRestore();
  });

  it('forgets a failed load so that the next request tries again', async () => {
    const answers = [wasmResponse(new Uint8Array(0), 'text/plain', 404), wasmResponse(mathBytes(), 'application/wasm')];
    const fetchModule = vi.fn(async () => answers.shift()!);
    const e = env(fetchModule);
    const loader = new MathLoader(e);
    expect(await loader.ensure()).toBeNull();
    expect(e.log.warn.mock.calls[0]![0]).toBe('board-math: không nạp được lõi công thức — vẽ dạng chữ');
    expect(await loader.ensure()).not.toBeNull();
    expect(loader.runtime()).not.toBeNull();
    expect(fetchModule).toHaveBeenCalledTimes(2);
  });

  it('shares one load between callers and yields nothing without WebAssembly', async () => {
    const fetchModule = vi.fn(async () => wasmResponse(mathBytes(), 'application/wasm'));
    const loader = new MathLoader(env(fetchModule));
    const [a, b] = await Promise.all([loader.ensure(), loader.ensure()]);
    expect(a).toBe(b);
    expect(fetchModule).toHaveBeenCalledTimes(1);
    expect(await new MathLoader({ ...env(fetchModule), wasm: undefined }).ensure()).toBeNull();
  });
});

describe('the runtime', () => {
  it.each<[string, { trapOp?: number; recurseOp?: number }]>([
    ['a WebAssembly trap', { trapOp: OP.LAYOUT }],
    ['the engine running out of native stack (RangeError)', { recurseOp: OP.LAYOUT }],
  ])('rebuilds the instance after %s', (_n, spec) => {
    const l = log();
    const rt = MathRuntime.fromModule(mathDouble(spec), MATH_ABI_VERSION, l)!;
    const reset = vi.fn();
    rt.onReset(reset);
    expect(rt.call(OP.LAYOUT, new Uint8Array([1, 2, 3]))).toBe('trap');
    expect(rt.lost).toBe(1);
    expect(rt.epoch).toBe(1);
    expect(reset).toHaveBeenCalledTimes(1);
    expect(l.warn.mock.calls[0]![0]).toBe('board-math: lõi công thức lỗi, dựng lại');
    // The fresh instance answers the other ops.
    expect([...(rt.call(OP.VERSION, null) as Uint8Array)]).toEqual([0, 4, 0, 0, 0]);
    expect(rt.dead).toBe(false);
  });

  it('answers nothing for malformed input, without a rebuild', () => {
    const rt = MathRuntime.fromModule(new WebAssembly.Module(mathBytes()), MATH_ABI_VERSION)!;
    expect(rt.call(OP.VALIDATE, new Uint8Array([9, 0, 0, 0]))).toBeUndefined();
    expect(rt.epoch).toBe(0);
    expect(rt.lost).toBe(0);
  });

  it('grows the scratch buffer in powers of two from 1,024 bytes', () => {
    const rt = MathRuntime.fromModule(new WebAssembly.Module(mathBytes()), MATH_ABI_VERSION)!;
    rt.call(OP.VALIDATE, new Uint8Array([1, 0, 0, 0, 120]));
    expect(rt.scratchCapacity).toBe(1024);
    rt.call(OP.VALIDATE, new Uint8Array(3000));
    expect(rt.scratchCapacity).toBe(4096);
  });

  it('refuses a module of another ABI', () => {
    expect(MathRuntime.fromModule(mathDouble({ version: 3 }), MATH_ABI_VERSION)).toBeNull();
  });
});
