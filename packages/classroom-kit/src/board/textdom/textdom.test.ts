// @vitest-environment jsdom
// The text box's element: runs painted and read back, what a browser adds
// while typing read as runs, character positions across spans, the
// clipboard's text of formulas, and the per-box history's steps.

import { describe, expect, it } from 'vitest';
import type { BRun, RunStyle } from '../model/types';
import { charOffsetOf, charRange, copyText, insertPlain, paintRuns, runsFromDom, selectChars } from './dom';
import { HISTORY_KEEP, TYPE_MERGE_MS, dropTextHistory, recordText, stepText, textHistory } from './history';

const BASE: RunStyle = { color: 'black', fontSize: 30, bold: false, italic: false };
const run = (text: string, o: Partial<BRun> = {}): BRun => ({ text, ...BASE, ...o });

function box(): HTMLElement {
  const el = document.createElement('div');
  el.contentEditable = 'true';
  document.body.replaceChildren(el);
  return el;
}

describe('runs through the element', () => {
  const cases: { name: string; runs: BRun[] }[] = [
    { name: 'one plain run', runs: [run('Xin chào')] },
    { name: 'styles in the middle', runs: [run('một '), run('hai', { bold: true, color: 'red' }), run(' ba', { italic: true, fontSize: 56 })] },
    { name: 'a formula kept whole', runs: [run('x = '), run('a/b', { math: '\\frac{a}{b}' }), run(' nhé')] },
    { name: 'a trailing line feed', runs: [run('dòng một\n')] },
    { name: 'emoji and combining marks', runs: [run('😀 e\u0301', { bold: true }), run('🇻🇳')] },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const el = box();
      paintRuns(el, c.runs);
      expect(runsFromDom(el, BASE)).toEqual(c.runs);
    });
  }

  it('a formula shows its source while the math runtime has not answered', () => {
    const el = box();
    paintRuns(el, [run('a/b', { math: '\\frac{a}{b}' })]);
    const chip = el.querySelector<HTMLElement>('.trun--math')!;
    expect([chip.dataset.src, chip.contentEditable, chip.getAttribute('aria-label')]).toEqual(['\\frac{a}{b}', 'false', 'a/b']);
  });

  const browserMade: { name: string; html: string; runs: BRun[] }[] = [
    { name: 'text outside any span takes the box style', html: '<span class="trun" data-color="red" data-size="30">a</span>b', runs: [run('a', { color: 'red' }), run('b')] },
    { name: 'a line break element is a line feed', html: '<span class="trun" data-color="black" data-size="30">a<br>b</span>', runs: [run('a\nb')] },
    { name: 'a block after content starts a line', html: 'a<div>b</div>', runs: [run('a\nb')] },
    { name: 'the trailing break is not text', html: 'a\n<br data-tail="">', runs: [run('a\n')] },
  ];
  for (const c of browserMade) {
    it(c.name, () => {
      const el = box();
      el.innerHTML = c.html;
      expect(runsFromDom(el, BASE)).toEqual(c.runs);
    });
  }
});

describe('character positions', () => {
  const runs = [run('ab'), run('😀', { bold: true }), run('x', { math: 'x' }), run('cd', { italic: true })];
  const positions = [0, 1, 2, 4, 5, 6, 7];
  for (const i of positions) {
    it(`a caret set at ${i} reads back as ${i}`, () => {
      const el = box();
      paintRuns(el, runs);
      selectChars(el, i);
      expect(charRange(el)).toEqual([i, i]);
    });
  }

  it('a selection across spans', () => {
    const el = box();
    paintRuns(el, runs);
    selectChars(el, 1, 6);
    expect(charRange(el)).toEqual([1, 6]);
  });

  it('element points count the children before them', () => {
    const el = box();
    paintRuns(el, runs);
    expect([0, 1, 2, 3, 4].map((k) => charOffsetOf(el, el, k))).toEqual([0, 2, 4, 5, 7]);
  });

  it('inserting plain text goes into the run at the caret', () => {
    const el = box();
    paintRuns(el, [run('ab'), run('cd', { bold: true })]);
    selectChars(el, 3);
    insertPlain(el, 'X');
    expect(runsFromDom(el, BASE)).toEqual([run('ab'), run('cXd', { bold: true })]);
    expect(charRange(el)).toEqual([4, 4]);
  });
});

describe('copying', () => {
  const runs = [run('x = '), run('a/b', { math: '\\frac{a}{b}' }), run(' nhé')];
  const cases: [number, number, string][] = [
    [0, 11, 'x = $\\frac{a}{b}$ nhé'],
    [0, 2, 'x '],
    [5, 11, '$\\frac{a}{b}$ nhé'],
  ];
  for (const [a, z, want] of cases) it(`[${a}, ${z})`, () => expect(copyText(runs, a, z)).toBe(want));
});

describe('history', () => {
  const snap = (text: string) => ({ runs: text ? [run(text)] : [], sel: [text.length, text.length] as [number, number] });

  it('typing within the merge time is one step, never merged into the first', () => {
    const h = textHistory('box-a', snap(''));
    recordText(h, snap('V'), true, 0);
    recordText(h, snap('Vi'), true, TYPE_MERGE_MS - 1);
    recordText(h, snap('Vie'), true, 2 * TYPE_MERGE_MS - 2);
    recordText(h, snap('Việt'), true, 4 * TYPE_MERGE_MS);
    expect(h.snaps.map((s) => s.runs[0]?.text ?? '')).toEqual(['', 'Vie', 'Việt']);
    expect(stepText(h, -1)!.runs[0]!.text).toBe('Vie');
    expect(stepText(h, -1)!.runs).toEqual([]);
    expect(stepText(h, -1)).toBeNull();
    expect(stepText(h, 1)!.runs[0]!.text).toBe('Vie');
    // A new step after undo drops the redo.
    recordText(h, snap('Vie!'), false, 10_000);
    expect(stepText(h, 1)).toBeNull();
    dropTextHistory('box-a');
  });

  it('a paste is its own step even right after typing', () => {
    const h = textHistory('box-b', snap(''));
    recordText(h, snap('a'), true, 0);
    recordText(h, snap('a pasted'), false, 10);
    recordText(h, snap('a pasted!'), true, 20);
    expect(h.snaps).toHaveLength(4);
    dropTextHistory('box-b');
  });

  it('is kept for the last boxes only, and handed back when a box opens again', () => {
    const first = textHistory('old', snap(''));
    recordText(first, snap('kept'), false, 0);
    expect(textHistory('old', snap('')).snaps).toHaveLength(2);
    for (let i = 0; i < HISTORY_KEEP; i++) textHistory(`b${i}`, snap(''));
    expect(textHistory('old', snap('')).snaps).toHaveLength(1);
  });
});
