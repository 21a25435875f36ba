import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { setMathRuntimeSource } from '../api';
import type { EditCommand, EditOutput } from '../edit-record';
import { MathRuntime } from '../instance';
import { MATH_ABI_VERSION } from '../ops';
import { sourceCheck, sourceFromLatex, sourceToLatex } from '../source';
import { mathModule } from '../test-module';
import { DirectSession, type DirectEngine, type DirectSource } from './direct-session';

beforeAll(() => {
  const rt = MathRuntime.fromModule(mathModule(), MATH_ABI_VERSION)!;
  setMathRuntimeSource(() => rt);
});
afterAll(() => setMathRuntimeSource(null));

const real: DirectSource = { toLatex: sourceToLatex, fromLatex: sourceFromLatex, check: sourceCheck };
const texts = { issue: (i: { code: string }) => `issue:${i.code}`, unreadable: 'unreadable', refused: (e: string) => `refused(${e})` };

/** An engine that answers setLatex with the LaTeX it got (null for one it refuses) and records every call. */
function recorder(undoTo: string[] = [], refuses = (_latex: string) => false) {
  const calls: string[] = [];
  const set: string[] = [];
  const out = (latex: string) => ({ latex }) as EditOutput;
  const engine: DirectEngine = {
    mathExec: (c: EditCommand) => {
      if (c.cmd !== 'setLatex') throw new Error(c.cmd);
      if (refuses(c.latex)) return null;
      set.push(c.latex);
      return out(c.latex);
    },
    mathUndoStep: (kind) => (calls.push(kind), undoTo.length ? out(undoTo.shift()!) : null),
    finishMath: () => void calls.push('finish'),
    cancelMath: () => void calls.push('cancel'),
    noteMath: (k) => void calls.push(`note:${k}`),
    mathOpenBox: () => void calls.push('box'),
    mathHold: () => {},
  };
  return { engine, calls, set };
}

const open = (latex: string, rec = recorder()) => ({ ...rec, s: new DirectSession(rec.engine, real, texts, latex) });
const tokenIndex = (s: DirectSession, text: string) => s.view().tokens.findIndex((t) => t.text === text);

describe('the source at opening', () => {
  it.each<[string, string, string]>([
    ['a blank formula', '\\square', ''],
    ['holes and spaces', ' \\square \\square ', ''],
    ['an empty formula', '', ''],
    ['a sum', 'x+1', 'x+1'],
  ])('%s', (_n, latex, want) => {
    expect(open(latex).s.view().source).toBe(want);
  });
});

describe('replacing a token', () => {
  it('changes only that number and sends the new formula', () => {
    const { s, set } = open('3{,}5+3');
    s.openToken(tokenIndex(s, '3,5'));
    s.typeToken('4');
    s.applyOpen();
    expect(s.view().source).toBe('4+3');
    expect(set.at(-1)?.replace(/\s/g, '')).toBe('4+3');
    expect(s.view().open).toBeNull();
  });

  it.each<[string, string]>([
    ['spaces', '   '],
    ['the same text', '12'],
  ])('a value of %s sends nothing', (_n, value) => {
    const { s, set } = open('\\frac{12}{35}');
    s.openToken(0);
    s.typeToken(value);
    s.applyOpen();
    expect(set).toEqual([]);
  });

  it('Tab applies and steps round all the tokens, both ways', () => {
    const { s } = open('a+b+c');
    s.openToken(2);
    s.typeToken('z');
    s.stepToken(1);
    expect(s.view().source.replace(/\s/g, '')).toBe('a+b+z');
    expect(s.view().open?.index).toBe(0);
    s.stepToken(-1);
    expect(s.view().open?.index).toBe(2);
  });

  it('pressing another token applies the open one first', () => {
    const { s } = open('x+y');
    s.openToken(0);
    s.typeToken('k');
    s.openToken(1);
    expect(s.view().source.replace(/\s/g, '')).toBe('k+y');
    expect(s.view().open).toEqual({ index: 1, value: 'y' });
  });
});

describe('source changes', () => {
  it('a source with a missing brace is checked and its issue shown', () => {
    const { s } = open('x');
    s.setSource('\\frac{1}{2');
    expect(s.view().error).toBe('issue:missing_close');
  });

  it('a fixed source clears the error', () => {
    const { s } = open('x');
    s.setSource('\\frac{1}{2');
    s.setSource('\\frac{1}{2}');
    expect(s.view().error).toBeNull();
  });

  it('a source the session refuses is an error: finishing does not quietly commit the old formula', () => {
    const { s, calls } = open('x+1', recorder([], (l) => l.replace(/\s/g, '') === 'x+2'));
    s.setSource('x+2');
    expect(s.view().error).toBe('unreadable');
    expect(s.latexSent()).toBe('x+1');
    expect(s.finish()).toBe('refused');
    expect(calls).toEqual([]);
  });

  it('undo elsewhere rebuilds the source from the session', () => {
    const { s } = open('x+1', recorder(['y+2']));
    s.undoStep('undo');
    expect(s.view().source.replace(/\s/g, '')).toBe('y+2');
    expect(s.latexSent()).toBe('y+2');
  });
});

describe('finishing and leaving', () => {
  it.each<[string, string, (s: DirectSession) => void, string[], string]>([
    ['an edited formula commits and says so', 'x+1', (s) => s.setSource('x+2'), ['finish', 'note:edited'], 'done'],
    ['an unchanged formula commits quietly', 'x+1', () => {}, ['finish'], 'done'],
    ['an emptied source cancels', 'x+1', (s) => s.setSource('  '), ['cancel'], 'cancelled'],
    ['an open token is applied first', 'x+1', (s) => (s.openToken(1), s.typeToken('5')), ['finish', 'note:edited'], 'done'],
  ])('%s', (_n, latex, act, want, result) => {
    const { s, calls } = open(latex);
    act(s);
    expect(s.finish()).toBe(result);
    expect(calls).toEqual(want);
  });

  it('with an error, finishing is refused with the way out and the bar shakes', () => {
    const { s, calls } = open('x');
    s.setSource('\\frac{1}{2');
    expect(s.finish()).toBe('refused');
    expect(s.view().error).toBe('refused(issue:missing_close)');
    expect(s.view().shake).toBe(1);
    expect(calls).toEqual([]);
  });

  it('leaving with an error keeps the change open instead of throwing it away', () => {
    const { s, calls } = open('x');
    s.setSource('\\frac{1}{2');
    expect(s.leave()).toBe('refused');
    expect(calls).not.toContain('cancel');
    expect(calls).not.toContain('finish');
    expect(s.view().source).toBe('\\frac{1}{2');
    expect(s.view().error).toBe('refused(issue:missing_close)');
  });

  it('the box switch applies the open token first', () => {
    const { s, calls, set } = open('x+1');
    s.openToken(0);
    s.typeToken('q');
    s.openBox();
    expect(set.at(-1)?.replace(/\s/g, '')).toBe('q+1');
    expect(calls).toEqual(['box']);
  });
});
