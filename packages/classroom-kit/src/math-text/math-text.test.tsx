// @vitest-environment jsdom
// Formulas inline with the real engine: the text form until the module is
// ready, then pictures by themselves, read aloud in the room's language;
// typed answers through the module's typing rules.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { setMathRuntimeSource } from '../board/math/api';
import { MathRuntime } from '../board/math/instance';
import { MATH_ABI_VERSION } from '../board/math/ops';
import { MathReady, setMathReady } from '../board/math/runtime';
import { RoomLanguageProvider, type RoomLanguage } from '../i18n/language';
import { RichText } from './RichText';
import { TypedMath } from './TypedMath';
import { AnswerText } from './AnswerText';
import { typedToLatex } from './typed';

// The engine as built from today's sources (found by directory: a page's
// module address is not a file path).
function engineBytes(): Uint8Array<ArrayBuffer> {
  const pkg = join(import.meta.dirname, '../../../board-math');
  execFileSync('bash', [join(pkg, 'build-wasm.sh')], { stdio: 'inherit' });
  return new Uint8Array(readFileSync(join(pkg, 'dist/board_math.wasm')));
}

let rt: MathRuntime;
const painted: string[] = [];

beforeAll(() => {
  rt = MathRuntime.fromModule(new WebAssembly.Module(engineBytes()), MATH_ABI_VERSION)!;
  setMathRuntimeSource(() => rt);
  // jsdom has no 2D canvas: a context that records the glyphs drawn.
  const ctx = new Proxy({} as Record<string | symbol, unknown>, {
    get: (o, k) => (k in o ? o[k] : k === 'fillText' ? (s: string) => painted.push(s) : () => undefined),
    set: (o, k, v) => ((o[k] = v), true),
  });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as unknown as CanvasRenderingContext2D);
});
afterAll(() => {
  setMathRuntimeSource(null);
  vi.restoreAllMocks();
});
afterEach(() => {
  setMathReady(null);
  painted.length = 0;
});

/** A readiness that loads the real engine when asked, without web fonts. */
function readiness(): MathReady {
  const r = new MathReady({ engine: async () => rt, fonts: undefined, setTimer: () => 0, clearTimer: () => undefined });
  setMathReady(r);
  return r;
}

const RUNS = [{ text: 'Tính ' }, { math: '\\frac{a}{b}' }, { text: ' và ' }, { math: '\\frac{a}{b}' }];

describe('formulas in a line of text', () => {
  it('shows the text form first and draws the pictures once the module is ready', async () => {
    const r = readiness();
    const view = render(<RichText runs={RUNS} />);
    const chips = () => [...view.container.querySelectorAll('.mt-math')];
    expect(chips().map((c) => [c.textContent, c.getAttribute('data-math'), c.querySelector('canvas')])).toEqual([
      ['a/b', '\\frac{a}{b}', null],
      ['a/b', '\\frac{a}{b}', null],
    ]);
    // The first chip asked for the module.
    expect(r.state).toBe('loading');
    await act(() => r.request());
    expect(chips().map((c) => c.querySelectorAll('canvas').length)).toEqual([1, 1]);
    expect(painted.filter((g) => g === 'a').length).toBe(2);
  });

  it.each<[RoomLanguage, string]>([
    ['VI', 'phân số, tử a, mẫu b'],
    ['EN', 'fraction, a over b'],
  ])('reads formulas aloud in a %s room', async (language, spoken) => {
    await readiness().request();
    const view = render(
      <RoomLanguageProvider language={language}>
        <RichText runs={RUNS.slice(0, 2)} />
      </RoomLanguageProvider>,
    );
    expect(view.container.querySelector('.mt-spoken')?.textContent).toBe(spoken);
    expect(view.container.querySelector('canvas')?.getAttribute('aria-hidden')).toBe('true');
  });

  it.each<[string, boolean]>([
    ['keeps the line breaks of a question', true],
    ['flows as one paragraph', false],
  ])('%s', (_n, lines) => {
    const view = render(<RichText runs={[{ text: 'Dòng 1\nDòng 2' }]} lines={lines} />);
    expect(view.container.querySelector('.mt-rich')?.hasAttribute('data-lines')).toBe(lines);
  });

  it('shows what it is given for nothing to show', () => {
    const view = render(<RichText runs={[{ text: '  ' }, { math: '' }]} empty={<i>trống</i>} />);
    expect(view.container.innerHTML).toBe('<i>trống</i>');
  });
});

describe('a typed answer as LaTeX with the module', () => {
  it.each<[string, RegExp]>([
    ['1/2', /^\\frac\{1\}\{2\}$/],
    ['3*4', /^3\s*\\(times|cdot)\s*4$/],
    ['x^10', /^x\^\{10\}$/],
  ])('%s', async (keys, latex) => {
    expect(typedToLatex(keys)).toMatch(latex);
    await readiness().request();
    expect(typedToLatex(keys)).toMatch(latex);
  });
});

it('draws a typed answer as its formula, before and after the module is ready', async () => {
  const r = readiness();
  const view = render(<TypedMath keys="x^10 + 1/2" />);
  const chip = () => view.container.querySelector('.mt-math')!;
  expect([chip().getAttribute('data-math'), chip().textContent]).toEqual(['x^{10} + \\frac{1}{2}', 'x^10 + 1/2']);
  await act(() => r.request());
  expect(chip().querySelector('canvas')).not.toBeNull();
  expect(chip().getAttribute('data-math')).toMatch(/^x\^\{10\}\s*\+\s*\\frac\{1\}\{2\}$/);
});

describe("a student's short answer", () => {
  it.each<[string, string | null, string]>([
    ['Hà Nội', null, 'Hà Nội'],
    ['1/2', '\\frac{1}{2}', '1/2'],
    ['\\frac{3}{4}', '\\frac{3}{4}', '3/4'],
    ['x²', 'x^{2}', 'x²'],
  ])('%j', async (text, latex, shown) => {
    const r = readiness();
    const view = render(<AnswerText text={text} />);
    expect([view.container.querySelector('.mt-math')?.getAttribute('data-math') ?? null, view.container.textContent]).toEqual([latex, shown]);
    await act(() => r.request());
  });
});
