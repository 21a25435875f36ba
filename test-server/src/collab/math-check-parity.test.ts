// The server's formula checks and the formula engine's run validation answer
// alike: both from one table of cases, then on seeded random strings and on
// every single code point. A divergence would let the server keep a formula
// that the clients refuse, or refuse one that they take.
import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import { Reader, Writer } from '@moravine/classroom-kit/board/core/wire';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION, OP, ST } from '@moravine/classroom-kit/board/math/ops';
import { mathModule } from '@moravine/classroom-kit/board/math/test-module';
import { runProblem, type MathProblem } from './math-check';

interface Case {
  name: string;
  latex: string;
  text: string;
  want: MathProblem | null;
}

const TABLE: Case[] = JSON.parse(readFileSync(new URL('../../../tests/golden/math-validate.json', import.meta.url), 'utf8')).cases;

const REASONS: (MathProblem | null)[] = [
  null,
  'empty',
  'too_long',
  'unbalanced_brace',
  'unbalanced_env',
  'too_deep',
  'control_char',
  'format_char',
  'text_empty',
  'text_too_long',
];

let rt: MathRuntime;
beforeAll(() => {
  rt = MathRuntime.fromModule(mathModule(), MATH_ABI_VERSION)!;
});

function engineProblem(latex: string, text: string): MathProblem | null | 'abi' {
  const reply = rt.call(OP.VALIDATE_RUN, new Writer().str(latex).str(text).bytes());
  if (!(reply instanceof Uint8Array)) return 'abi';
  const r = new Reader(reply);
  const st = r.u8();
  if (st === ST.OK) return null;
  return st === ST.INVALID ? (REASONS[r.u8()] ?? 'abi') : 'abi';
}

// A small seeded generator: the same strings on every run.
function rng(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const PIECES = [
  '{', '}', '\\{', '\\}', '\\\\', '\\lbrace', '\\rbrace', '\\begin{cases}', '\\end{cases}', '\\begin{aligned}',
  '\\end{aligned}', '\\begin', '\\end', '{}', '\\begin{}', '\\end{}', ' ', 'x', 'é', '\u0085', '\u0009', '\u200b',
  '\ufeff', '\u00ad', '😀', '\u{e0041}', '\\', '\\frac', 'a'.repeat(600), '\u0600', '\u08e2',
];

describe('server and engine formula checks', () => {
  it.each(TABLE.map((c) => [c.name, c] as const))('%s', (_n, c) => {
    expect(runProblem(c.latex, c.text)).toBe(c.want);
    expect(engineProblem(c.latex, c.text)).toBe(c.want);
  });

  it('agree on seeded random formulas', () => {
    const next = rng(63);
    for (let k = 0; k < 3000; k++) {
      let latex = '';
      const n = Math.floor(next() * 24);
      for (let j = 0; j < n; j++) latex += PIECES[Math.floor(next() * PIECES.length)];
      const text = next() < 0.1 ? '' : 'x';
      expect({ latex, problem: engineProblem(latex, text) }).toEqual({ latex, problem: runProblem(latex, text) });
    }
  });

  // The planes that hold control and format characters, whole.
  it('agree on every code point alone of the basic, first supplementary and tag planes', { timeout: 120_000 }, () => {
    const differ: string[] = [];
    for (let cp = 0; cp <= 0xe0fff; cp++) {
      if ((cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x20000 && cp < 0xe0000)) continue;
      const s = String.fromCodePoint(cp);
      if (engineProblem(s, 'x') !== runProblem(s, 'x')) differ.push(cp.toString(16));
    }
    expect(differ).toEqual([]);
  });
});
