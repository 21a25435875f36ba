// The formula engine's loader against the variants this server serves.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { MathLoader } from '../../packages/classroom-kit/src/board/math/load';
import { mathBytes } from '../../packages/classroom-kit/src/board/math/test-module';
import { MATH_VARIANT_PREFIX } from './math-variants';
import { startSchoolServer, type SchoolServer } from './server';

let server: SchoolServer;

beforeAll(async () => {
  mathBytes(); // built before it is served
  server = await startSchoolServer({ port: 0, testMode: true, log: () => {} });
});
afterAll(() => server.close());

const variant = (name: string) => () => fetch(`${server.url}${MATH_VARIANT_PREFIX}${name}.wasm`);
const loader = (name: string) => {
  const log = { warn: vi.fn(), error: vi.fn() };
  return { log, loader: new MathLoader({ wasm: WebAssembly, fetchModule: variant(name), log }) };
};

describe('the engine variants', () => {
  it.each<[string, string, string | null]>([
    ['real', 'application/wasm', null],
    ['wrong-type', 'application/octet-stream', null],
    ['abi3', 'application/wasm', 'board-math: lệch ABI — công thức vẽ dạng chữ'],
    ['missing', 'text/plain; charset=utf-8', 'board-math: không nạp được lõi công thức — vẽ dạng chữ'],
  ])('%s is served as %s and loads or fails as it should', async (name, type, warning) => {
    const res = await variant(name)();
    expect(res.headers.get('content-type')).toBe(type);
    const { log, loader: l } = loader(name);
    const rt = await l.ensure();
    expect(rt === null).toBe(warning !== null);
    if (warning) expect(log.warn.mock.calls[0]![0]).toBe(warning);
  });

  it('answers an unknown variant with 404', async () => {
    expect((await variant('nope')()).status).toBe(404);
  });
});
