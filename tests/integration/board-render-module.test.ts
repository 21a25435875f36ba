// The GPU renderer's module as the worker loads it: no imports, its ABI,
// and a page of strokes through its exports: draw calls, cache by colour,
// heap counters and arena compaction, read from the command lists.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';

const pkg = fileURLToPath(new URL('../../packages/board-render/', import.meta.url));

interface Exports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  renderer_abi(): number;
  br_alloc(n: number): number;
  br_free(p: number): void;
  br_heap_live(): number;
  br_heap_peak(): number;
  br_new(): number;
  br_drop(s: number): void;
  br_put(s: number, h: number, kind: number, rgba: number, g: number, pts: number, n: number, ink: number, nink: number): void;
  br_set_order(s: number, hs: number, n: number): void;
  br_static_pass(s: number): number;
  br_compact_idle(s: number): number;
  br_last_draws(s: number): number;
  br_mesh_builds(s: number): number;
  br_dirty(s: number): number;
}

let x: Exports;
let mod: WebAssembly.Module;

beforeAll(() => {
  execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
  mod = new WebAssembly.Module(readFileSync(`${pkg}dist/board_render.wasm`));
  x = new WebAssembly.Instance(mod, {}).exports as unknown as Exports;
  x._initialize();
  record = copy(new Float32Array([4, 0, 0, 0, 0, 0, 0, 0, 1, 0]));
});

function copy(arr: Float32Array | Uint32Array): number {
  const p = x.br_alloc(arr.byteLength);
  new Uint8Array(x.memory.buffer, p, arr.byteLength).set(new Uint8Array(arr.buffer, arr.byteOffset, arr.byteLength));
  return p;
}

/** A stroke of 60 points, one per handle, on rows down the page. */
function stroke(h: number): Float32Array {
  const p = new Float32Array(120);
  const y0 = 20 + ((h * 7) % 860);
  const x0 = 20 + ((h * 13) % 1400);
  for (let k = 0; k < 60; k++) {
    p[2 * k] = x0 + 2 * k;
    p[2 * k + 1] = y0 + 10 * Math.sin(k / 6);
  }
  return p;
}

// The geometry record every stroke here shares: size 4, scale 1.
let record = 0;

function putPage(s: number, n: number, colour: (h: number) => number, only = (_h: number) => true): void {
  const order = new Uint32Array(n);
  for (let h = 1; h <= n; h++) {
    order[h - 1] = h;
    if (!only(h)) continue;
    const p = copy(stroke(h));
    x.br_put(s, h, 0, colour(h), record, p, 120, 0, 0);
    x.br_free(p);
  }
  const o = copy(order);
  x.br_set_order(s, o, n);
  x.br_free(o);
}

/** Draw commands of a static pass (op 4), read from the module's memory. */
function staticDraws(s: number): number {
  const at = x.br_static_pass(s);
  const w = new Uint32Array(x.memory.buffer, at);
  const sizes: Record<number, number> = { 1: 4, 2: 5, 3: 5, 4: 7, 5: 11, 6: 3 };
  let draws = 0;
  for (let k = 0; w[k] !== 0; k += sizes[w[k]!]!) if (w[k] === 4 || w[k] === 5) draws++;
  return draws;
}

describe('board-render module', () => {
  it('imports nothing and answers its ABI', () => {
    expect(WebAssembly.Module.imports(mod)).toEqual([]);
    expect(x.renderer_abi()).toBe(9);
  });

  it('draws a page of 5,000 strokes in a few calls within 128 MiB, and gives the memory back', () => {
    const before = x.br_heap_live();
    const s = x.br_new();
    putPage(s, 5000, () => 0xff393a1c);
    expect(staticDraws(s)).toBeLessThanOrEqual(10);
    expect(x.br_last_draws(s)).toBe(staticDraws(s));
    expect(x.memory.buffer.byteLength).toBeLessThanOrEqual(128 << 20);
    expect(x.br_heap_peak()).toBeGreaterThanOrEqual(x.br_heap_live());
    x.br_drop(s);
    expect(x.br_heap_live()).toBe(before);
  });

  it.each([
    ['one colour', () => 0xff000000, 1],
    ['two colours', (h: number) => (h % 2 ? 0xff0000ff : 0xffff0000), 2],
  ])('builds one mesh per distinct stroke and colour: %s', (_name, colour, builds) => {
    const s = x.br_new();
    const p = copy(stroke(1));
    for (let h = 1; h <= 6; h++) x.br_put(s, h, 0, colour(h), record, p, 120, 0, 0);
    expect(x.br_mesh_builds(s)).toBe(builds);
    x.br_free(p);
    x.br_drop(s);
  });

  it('compacts a fragmented arena when idle, back to one draw', () => {
    const s = x.br_new();
    putPage(s, 200, () => 0xff000000);
    expect(staticDraws(s)).toBe(1);
    // A third of the strokes restyled: their meshes move to the arena's end.
    putPage(s, 200, () => 0xff0000ff, (h) => h % 3 === 0);
    expect(staticDraws(s)).toBeGreaterThan(8);
    expect(x.br_compact_idle(s)).toBe(1);
    expect(x.br_dirty(s) & 1).toBe(1);
    expect(staticDraws(s)).toBe(1);
    expect(x.br_compact_idle(s)).toBe(0);
    x.br_drop(s);
  });
});
