// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { RoomLanguageScope } from '../../../i18n/language';
import type { EditCommand, EditOutput } from '../edit-record';
import type { MathItem, MathLayout } from '../layout-record';
import type { MathEditState } from '../mathedit';
import { mathOk } from '../ops';
import type { DirectEngine, DirectSource } from './direct-session';
import { MathDirect, type DirectTimers } from './MathDirect';
import { tokenBoxes, sourceTokens, type DirectGeo } from './tokens';

afterEach(cleanup);

// The source is the LaTeX itself; an unclosed brace is the one issue known.
const source: DirectSource = {
  toLatex: (s) => mathOk(s),
  fromLatex: (l) => mathOk(l),
  check: (s) => mathOk((s.match(/{/g) ?? []).length > (s.match(/}/g) ?? []).length ? [{ code: 'missing_close', at: s.length, arg: '{' }] : []),
};

/** A drawing of a fraction (numerator raised, denominator lowered) or of a row of characters. */
function layoutOf(latex: string): MathLayout {
  const glyph = (ch: string, x: number, y: number): MathItem => ({ tag: 'glyph', font: 'text', bold: false, cp: ch.codePointAt(0)!, x, y, size: 45000 });
  const frac = /^\\frac\{(\w+)\}\{(\w+)\}$/.exec(latex);
  const items = frac
    ? [...[...frac[1]!].map((c, i) => glyph(c, i * 25000, -20000)), ...[...frac[2]!].map((c, i) => glyph(c, i * 25000, 35000))]
    : [...latex].map((c, i) => glyph(c, i * 30000, 0));
  return { unsupported: false, hasRaw: false, w: 100000, ascent: 55000, descent: 45000, size: 45000, snapDx: 0, snapDy: 0, hash: '0'.repeat(16), items, stops: [], slots: [], chips: [] };
}

/** Timers run by hand, in the order they fall due. */
function manualTimers() {
  let now = 0;
  let seq = 0;
  const due = new Map<number, { at: number; cb: () => void }>();
  const timers: DirectTimers = {
    setTimeout: (cb, ms) => (due.set(++seq, { at: now + ms, cb }), seq),
    clearTimeout: (id) => void due.delete(id as number),
  };
  const advance = (ms: number) => {
    now += ms;
    for (;;) {
      const next = [...due.entries()].filter(([, t]) => t.at <= now).sort((a, b) => a[1].at - b[1].at)[0];
      if (!next) return;
      due.delete(next[0]);
      act(() => next[1].cb());
    }
  };
  return { timers, advance };
}

const geo: DirectGeo = { u: 0.02, left: 0, top: 0, w: 300, h: 100, pad: 8 };
const edit: MathEditState = { id: 'f1', pageId: 'p', fresh: false, x: 0, y: 0, color: '#000', fontSize: 45, bold: false, rev: 0, lost: false, direct: true };

const outputOf = (latex: string): EditOutput => ({ latex, layout: layoutOf(latex) }) as EditOutput;

function mount(latex: string) {
  const calls: string[] = [];
  const engine: DirectEngine = {
    mathExec: (c: EditCommand) => (c.cmd === 'setLatex' ? (calls.push(`set:${c.latex}`), outputOf(c.latex)) : null),
    mathUndoStep: () => null,
    finishMath: () => void calls.push('finish'),
    cancelMath: () => void calls.push('cancel'),
    noteMath: (k) => void calls.push(`note:${k}`),
    mathOpenBox: () => void calls.push('box'),
    mathHold: () => {},
  };
  const clock = manualTimers();
  const out = outputOf(latex);
  const view = render(
    <RoomLanguageScope language="VI">
      <MathDirect engine={engine} edit={edit} output={out} geo={geo} source={source} timers={clock.timers} />
      <button type="button">elsewhere</button>
    </RoomLanguageScope>,
  );
  const boxes = tokenBoxes(out.layout, sourceTokens(latex), geo);
  const formula = view.container.querySelector('.mdirect__formula') as HTMLElement;
  const lit = () => [...view.container.querySelectorAll('.mdirect__tok')].map((e) => e.getAttribute('data-token'));
  const centre = (i: number) => ({ clientX: boxes[i]!.x + boxes[i]!.w / 2, clientY: boxes[i]!.y + boxes[i]!.h / 2 });
  // A whole press: the editor keeps track of presses under way.
  const press = (i: number) => {
    fireEvent.pointerDown(formula, centre(i));
    fireEvent.pointerUp(formula, centre(i));
  };
  return { ...view, calls, clock, boxes, formula, lit, centre, press };
}

describe('direct editing on the drawn formula', () => {
  it('lights every token for the pulse, then only the one under the pointer', () => {
    const m = mount('\\frac{12}{35}');
    expect(m.lit()).toEqual(['12', '35']);
    m.clock.advance(900);
    expect(m.lit()).toEqual([]);
    fireEvent.pointerMove(m.formula, m.centre(1));
    expect(m.lit()).toEqual(['35']);
    fireEvent.pointerMove(m.formula, { clientX: m.boxes[1]!.x + m.boxes[1]!.w + 30, clientY: m.centre(1).clientY });
    expect(m.lit()).toEqual([]);
  });

  it('replaces a number in place through its field', () => {
    const m = mount('\\frac{12}{35}');
    m.press(1);
    const field = screen.getByRole('textbox', { name: 'Thay 35' });
    expect(field.getAttribute('inputmode')).toBe('decimal');
    expect(screen.getByRole('status').textContent).toBe('Thay “35”: Enter để thay · Tab sang chỗ tiếp · Esc thôi');
    fireEvent.change(field, { target: { value: '36' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(m.calls).toEqual(['set:\\frac{12}{36}']);
    expect(screen.queryByRole('textbox', { name: 'Thay 35' })).toBeNull();
    expect((screen.getByRole('textbox', { name: 'LaTeX của công thức' }) as HTMLInputElement).value).toBe('\\frac{12}{36}');
  });

  it('Escape in the field leaves the token as it was', () => {
    const m = mount('x+1');
    m.press(0);
    const field = screen.getByRole('textbox', { name: 'Thay x' });
    expect(field.getAttribute('inputmode')).toBe('text');
    fireEvent.change(field, { target: { value: 'y' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(m.calls).toEqual([]);
  });

  it('leaving with a source error keeps the edit open and says how to restore', () => {
    const m = mount('x+1');
    const line = screen.getByRole('textbox', { name: 'LaTeX của công thức' });
    fireEvent.change(line, { target: { value: '\\frac{1}{2' } });
    const elsewhere = screen.getByRole('button', { name: 'elsewhere' });
    act(() => elsewhere.focus());
    m.clock.advance(0);
    expect(m.calls).not.toContain('cancel');
    expect(m.calls).not.toContain('finish');
    expect(screen.getByRole('status').textContent).toBe('Thiếu dấu } — mỗi dấu { cần một dấu } đóng. Sửa lại hoặc nhấn Esc để trả như cũ.');
    expect((line as HTMLInputElement).value).toBe('\\frac{1}{2');
  });

  it('leaving with a good source commits and tells of the edit', () => {
    const m = mount('x+1');
    fireEvent.change(screen.getByRole('textbox', { name: 'LaTeX của công thức' }), { target: { value: 'x+2' } });
    act(() => screen.getByRole('button', { name: 'elsewhere' }).focus());
    m.clock.advance(0);
    expect(m.calls).toEqual(['set:x+2', 'finish', 'note:edited']);
  });

  it('a focus move during the press that opened it is not a leave', () => {
    fireEvent.pointerDown(window);
    const m = mount('x+1');
    const line = screen.getByRole('textbox', { name: 'LaTeX của công thức' });
    act(() => line.focus());
    act(() => screen.getByRole('button', { name: 'elsewhere' }).focus());
    m.clock.advance(0);
    expect(m.calls).toEqual([]);
    expect(document.activeElement).toBe(line);
    fireEvent.pointerUp(window);
    act(() => screen.getByRole('button', { name: 'elsewhere' }).focus());
    m.clock.advance(0);
    expect(m.calls).toEqual(['finish']);
  });
});
