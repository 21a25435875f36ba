import { create } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { ObjectPropsSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { formulaBoxProblem, latexProblem, runProblem, type MathProblem } from './math-check';

const nested = (n: number) => '{'.repeat(n) + 'x' + '}'.repeat(n);
const envs = (n: number) => String.raw`\begin{aligned}`.repeat(n) + 'x' + String.raw`\end{aligned}`.repeat(n);

describe('latexProblem', () => {
  it.each<[string, string, MathProblem | null]>([
    ['a fraction', String.raw`\frac{x}{2}`, null],
    ['escaped braces', String.raw`\{a\}`, null],
    ['named braces', String.raw`\lbrace x`, null],
    ['a line break followed by an open brace', String.raw`a\\{b`, 'unbalanced_brace'],
    ['a close before an open', '}{', 'unbalanced_brace'],
    ['16 nested groups', nested(16), null],
    ['17 nested groups', nested(17), 'too_deep'],
    ['an environment', String.raw`\begin{cases}x\\y\end{cases}`, null],
    ['an array with its column spec', String.raw`\begin{array}{c|c}1&2\end{array}`, null],
    ['environments closed out of order', String.raw`\begin{cases}\begin{aligned}x\end{cases}\end{aligned}`, 'unbalanced_env'],
    ['an environment never closed', String.raw`\begin{cases}x`, 'unbalanced_env'],
    ['an end without a begin', String.raw`x\end{cases}`, 'unbalanced_env'],
    ['a begin without a name', String.raw`\begin x`, 'unbalanced_env'],
    ['16 nested environments', envs(16), null],
    ['17 nested environments', envs(17), 'too_deep'],
    ['a C0 control character', 'x\u0007', 'control_char'],
    ['a C1 control character', 'x\u0085', 'control_char'],
    ['a zero-width space', 'x\u200b', 'format_char'],
    ['a byte-order mark', '\ufeffx', 'format_char'],
    ['4096 bytes of two-byte characters', 'é'.repeat(2048), null],
    ['4098 bytes in 2049 characters', 'é'.repeat(2049), 'too_long'],
    ['an empty formula', '', 'empty'],
    ['a long formula with a control character: the length wins', 'a'.repeat(4096) + '\u0007', 'too_long'],
  ])('%s', (_name, latex, want) => {
    expect(latexProblem(latex)).toBe(want);
  });

  it('refuses a formula run without a text form', () => {
    expect(runProblem('x', '')).toBe('text_empty');
    expect(runProblem('x', 'x')).toBeNull();
  });
});

describe('formulaBoxProblem', () => {
  const box = (text: string, math: string) =>
    create(ObjectPropsSchema, {
      text,
      runs: { items: [{ text: text.slice(0, 1), math }, { text: text.slice(1) }] },
    });
  it.each<[string, ReturnType<typeof box>, MathProblem | null]>([
    ['a box without formulas is not its business', box('a{', ''), null],
    ['a bad formula among text runs', box('xy', '{'), 'unbalanced_brace'],
    ['2000 characters with a formula', box('x' + '😀'.repeat(1999), 'x'), null],
    ['2001 characters with a formula', box('x' + 'a'.repeat(2000), 'x'), 'text_too_long'],
  ])('%s', (_name, props, want) => {
    expect(formulaBoxProblem(props)).toBe(want);
  });
});
