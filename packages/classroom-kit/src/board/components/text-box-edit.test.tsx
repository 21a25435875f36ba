// @vitest-environment jsdom
// The text box overlay's own rules: the 2,000-character cut (waiting while
// an input method composes), pastes cut to the room left, the style keys,
// and Escape.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/react';
import type { BRun } from '../model/types';
import { charRange as charRangeOf, selectChars } from '../textdom/dom';
import { BLUR_SETTLE_MS, TextBoxEdit, type TextBoxEditProps } from './text-box-edit';

afterEach(cleanup);

const style = { color: 'black', fontSize: 30, bold: false, italic: false };
let key = 0;

function open(text = '', over: Partial<TextBoxEditProps> = {}) {
  const calls = { input: [] as BRun[][], select: [] as ([number, number] | null)[], style: [] as string[], done: 0 };
  const props: TextBoxEditProps = {
    x: 100,
    y: 100,
    width: 400,
    ...style,
    text,
    runs: [],
    styleRev: 0,
    scale: 0.5,
    historyKey: `box-${++key}`,
    label: 'Chữ',
    placeholder: 'Gõ chữ…',
    onInput: (r) => calls.input.push(r),
    onSelect: (s) => calls.select.push(s),
    onStyleKey: (w) => calls.style.push(w),
    onDone: () => calls.done++,
    ...over,
  };
  const r = render(<TextBoxEdit {...props} />);
  const el = r.getByRole('textbox') as HTMLElement;
  const last = () => (calls.input.at(-1) ?? []).map((x) => x.text).join('');
  return { el, calls, last };
}

const paste = (el: HTMLElement, text: string) => fireEvent.paste(el, { clipboardData: { getData: (t: string) => (t === 'text/plain' ? text : '') } });

describe('pastes', () => {
  const cases: { name: string; start: string; sel?: [number, number]; pasted: string; want: string }[] = [
    { name: '3,000 characters into an empty box keep the first 2,000', start: '', pasted: 'a'.repeat(3000), want: 'a'.repeat(2000) },
    { name: 'line ends become line feeds', start: 'x', pasted: 'một\r\nhai\rba', want: 'xmột\nhai\nba' },
    { name: 'only the room left, counting the replaced selection', start: 'b'.repeat(1990), sel: [0, 5], pasted: 'c'.repeat(50), want: 'c'.repeat(15) + 'b'.repeat(1985) },
    { name: 'an emoji at the edge of the room is not halved', start: 'b'.repeat(1999), pasted: '😀😀', want: 'b'.repeat(1999) + '😀' },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const { el, last } = open(c.start);
      if (c.sel) selectChars(el, c.sel[0], c.sel[1]);
      paste(el, c.pasted);
      expect(last()).toBe(c.want);
    });
  }
});

describe('typing past 2,000 characters', () => {
  it('is cut, except while an input method composes', () => {
    const { el, last } = open('a'.repeat(1999));
    fireEvent.compositionStart(el);
    el.firstChild!.textContent = 'a'.repeat(2003);
    fireEvent.input(el);
    expect(last()).toHaveLength(2003);
    fireEvent.compositionEnd(el);
    expect(last()).toHaveLength(2000);
    expect(el.textContent).toHaveLength(2000);
  });
});

describe('keys', () => {
  const cases: { name: string; key: string; mods: Record<string, boolean>; style: string[]; done: number }[] = [
    { name: 'Ctrl+B bolds', key: 'b', mods: { ctrlKey: true }, style: ['bold'], done: 0 },
    { name: 'Cmd+I italicises', key: 'i', mods: { metaKey: true }, style: ['italic'], done: 0 },
    { name: 'Ctrl+Shift+B does nothing', key: 'B', mods: { ctrlKey: true, shiftKey: true }, style: [], done: 0 },
    { name: 'Ctrl+U does nothing', key: 'u', mods: { ctrlKey: true }, style: [], done: 0 },
    { name: 'Escape closes', key: 'Escape', mods: {}, style: [], done: 1 },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const { el, calls } = open('một hai');
      selectChars(el, 4, 7);
      const ev = fireEvent.keyDown(el, { key: c.key, ...c.mods });
      expect(calls.style).toEqual(c.style);
      expect(calls.done).toBe(c.done);
      if (c.style.length > 0) expect(calls.select.at(-1)).toEqual([4, 7]);
      // The browser's own formatting never applies.
      expect(ev).toBe(false);
    });
  }

  const beside: { key: string; caret: number; sel: [number, number] | null }[] = [
    { key: 'Backspace', caret: 7, sel: [4, 7] },
    { key: 'Delete', caret: 4, sel: [4, 7] },
    { key: 'Backspace', caret: 4, sel: null },
    { key: 'Delete', caret: 7, sel: null },
  ];
  for (const c of beside) {
    it(`${c.key} at ${c.caret} next to a formula ${c.sel ? 'selects it first' : 'acts as usual'}`, () => {
      const runs: BRun[] = [{ text: 'x = ', ...style }, { text: 'a/b', math: '\\frac{a}{b}', ...style }, { text: ' nhé', ...style }];
      const { el } = open('x = a/b nhé', { runs });
      selectChars(el, c.caret);
      const ev = fireEvent.keyDown(el, { key: c.key });
      expect(ev).toBe(c.sel === null);
      if (c.sel) expect(charRangeOf(el)).toEqual(c.sel);
    });
  }

  it('Enter inserts a line feed, but not while composing', () => {
    const { el, last } = open('ab');
    selectChars(el, 1);
    fireEvent.keyDown(el, { key: 'Enter', keyCode: 229 });
    expect(last()).toBe('');
    fireEvent.keyDown(el, { key: 'Enter' });
    expect(last()).toBe('a\nb');
  });

  it('undo and redo step through the box’s own history', () => {
    const now = vi.fn(() => 0);
    const { el, last } = open('ab', { now });
    selectChars(el, 2);
    paste(el, 'c');
    now.mockReturnValue(5000);
    paste(el, 'd');
    fireEvent.keyDown(el, { key: 'z', ctrlKey: true });
    expect(last()).toBe('abc');
    fireEvent.keyDown(el, { key: 'z', ctrlKey: true });
    expect(last()).toBe('ab');
    fireEvent.keyDown(el, { key: 'y', ctrlKey: true });
    expect(last()).toBe('abc');
  });
});

describe('blur', () => {
  const cases: { name: string; to: 'button' | null; windowFocused: boolean; focusBack: boolean; done: number }[] = [
    { name: 'to another element closes the box', to: 'button', windowFocused: true, focusBack: false, done: 1 },
    { name: 'with the whole window (another application) keeps it open', to: null, windowFocused: false, focusBack: false, done: 0 },
    { name: 'to nothing closes it once focus has settled elsewhere', to: null, windowFocused: true, focusBack: false, done: 1 },
    { name: 'to nothing keeps it when focus came back inside', to: null, windowFocused: true, focusBack: true, done: 0 },
  ];
  for (const c of cases) {
    it(c.name, () => {
      vi.useFakeTimers();
      try {
        const { el, calls } = open('chào');
        const other = document.createElement('button');
        document.body.appendChild(other);
        vi.spyOn(document, 'hasFocus').mockReturnValue(c.windowFocused);
        el.focus();
        if (c.to) other.focus();
        else el.blur();
        if (c.focusBack) el.focus();
        vi.advanceTimersByTime(BLUR_SETTLE_MS);
        expect(calls.done).toBe(c.done);
      } finally {
        vi.restoreAllMocks();
        vi.useRealTimers();
      }
    });
  }
});
