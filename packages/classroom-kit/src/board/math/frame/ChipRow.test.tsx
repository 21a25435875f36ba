// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { flush, useBoardTestClock } from '../../engine/fake-clock';
import { mathBoard } from '../../engine/math-fixture';
import type { EditChip } from '../edit-record';
import { ChipRow } from './ChipRow';
import { frameText } from './texts';
import { Room, useBoardRoomSize } from './room-fixture';

useBoardTestClock();
afterEach(cleanup);

const chip = (id: string, kind: string, selected = false): EditChip => ({ id, kind, selected, x: 0, y: 0, w: 0, h: 0 });

describe('a chip of the row', () => {
  // Each variant's face and name, per structure family.
  it.each([
    ['sqrt', 'sqrt', '√', 'Căn bậc hai'],
    ['cbrt', 'sqrt', '∛', 'Căn bậc ba'],
    ['nroot', 'sqrt', 'ⁿ√', 'Căn bậc n'],
    ['pow2', 'pow', 'x²', 'Bình phương'],
    ['pow3', 'pow', 'x³', 'Lập phương'],
    ['pown', 'pow', 'xⁿ', 'Mũ n'],
    ['sub1', 'sub', 'x₁', 'Chỉ số 1'],
    ['sub12', 'sub', 'x₁,₂', 'Chỉ số 1,2'],
    ['frac', 'frac', 'a/b', 'Phân số'],
    ['mixed', 'frac', 'a b/c', 'Hỗn số'],
    ['div', 'frac', 'a : b', 'Phép chia'],
    ['paren', 'group', '( )', 'Ngoặc tròn'],
    ['bracket', 'group', '[ ]', 'Ngoặc vuông'],
    ['brace', 'group', '{ }', 'Ngoặc nhọn'],
    ['vec', 'accent', '→', 'Vectơ'],
    ['overline', 'accent', '‾', 'Gạch ngang'],
    ['angle', 'accent', '∠', 'Góc'],
    // Whole labels: paste chips and the unwrap chip of each family.
    ['paste_text', 'paste', 'Giữ dạng chữ', 'Giữ dạng chữ'],
    ['paste_formula', 'paste', 'Thành công thức', 'Thành công thức'],
    ['unwrap', 'sqrt', 'Gỡ căn', 'Gỡ căn'],
    ['unwrap', 'pow', 'Gỡ mũ', 'Gỡ mũ'],
    ['unwrap', 'sub', 'Gỡ chỉ số', 'Gỡ chỉ số'],
    ['unwrap', 'frac', 'Gỡ phân số', 'Gỡ phân số'],
    ['unwrap', 'group', 'Gỡ ngoặc', 'Gỡ ngoặc'],
    ['unwrap', 'accent', 'Gỡ dấu', 'Gỡ dấu'],
  ])('%s (%s) shows "%s", named "%s"', (id, kind, face, name) => {
    render(<ChipRow chips={[chip(id, kind)]} t={frameText('VI')} send={() => {}} back={() => {}} />);
    const b = within(screen.getByRole('toolbar', { name: 'Đổi dạng' })).getByRole('button');
    expect([b.textContent, b.getAttribute('aria-label'), b.title]).toEqual([face, name, name]);
  });

  it.each([
    { name: 'a variant sends its id, pressed while it is the current one', chips: [chip('pow2', 'pow', true), chip('pow3', 'pow')], press: 'Lập phương', sent: { cmd: 'variant', id: 'pow3' }, pressed: ['true', 'false'] },
    { name: 'unwrap sends unwrap and is never pressed', chips: [chip('frac', 'frac', true), chip('unwrap', 'frac')], press: 'Gỡ phân số', sent: { cmd: 'unwrap' }, pressed: ['true', null] },
    { name: 'a paste chip sends its id', chips: [chip('paste_text', 'paste')], press: 'Giữ dạng chữ', sent: { cmd: 'variant', id: 'paste_text' }, pressed: [null] },
  ])('$name', ({ chips, press, sent, pressed }) => {
    const send = vi.fn();
    const back = vi.fn();
    render(<ChipRow chips={chips} t={frameText('VI')} send={send} back={back} />);
    expect(screen.getAllByRole('button').map((b) => b.getAttribute('aria-pressed'))).toEqual(pressed);
    fireEvent.click(screen.getByRole('button', { name: press }));
    expect(send.mock.calls).toEqual([[sent]]);
    fireEvent.keyDown(screen.getByRole('button', { name: press }), { key: 'Escape' });
    expect(back).toHaveBeenCalledTimes(1);
  });

  it('reads its names in English in an English class', () => {
    render(<ChipRow chips={[chip('sqrt', 'sqrt'), chip('unwrap', 'sqrt')]} t={frameText('EN')} send={() => {}} back={() => {}} />);
    expect(within(screen.getByRole('toolbar', { name: 'Change the form' })).getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual(['Square root', 'Remove the root']);
  });
});

// The row in the in-place editor over a board: keys between it and the key field.
useBoardRoomSize();

describe('the chips of the in-place editor', () => {
  async function inPlace(chips: EditChip[], lost = false) {
    const r = await mathBoard();
    render(<Room engine={r.b.engine} />);
    await act(async () => {
      r.b.engine.tapMath(400, 300);
      r.b.engine.mathExec({ cmd: 'setLatex', latex: '4782+8596' });
      r.math.last.chips = chips;
      r.b.engine.mathExec({ cmd: 'toColumn' });
      if (lost) {
        r.math.last.trapNext = true;
        r.b.engine.mathExec({ cmd: 'key', text: '1' });
      }
      await flush();
    });
    return { r, field: screen.getByRole('textbox', { name: /^Ô soạn công thức/ }) };
  }
  const key = async (el: Element, init: Record<string, unknown>) => act(async () => void fireEvent.keyDown(el, init));

  it('shows the structure chips but never the calculation or table ones', async () => {
    await inPlace([chip('calc_col', 'calc'), chip('tbl_sign', 'table'), chip('sqrt', 'sqrt', true), chip('unwrap', 'sqrt')]);
    expect(within(screen.getByRole('toolbar', { name: 'Đổi dạng' })).getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual(['Căn bậc hai', 'Gỡ căn']);
  });

  it('is not offered while the session is lost', async () => {
    await inPlace([chip('sqrt', 'sqrt')], true);
    expect(screen.queryByRole('toolbar', { name: 'Đổi dạng' })).toBeNull();
  });

  it('sends a chip to the session and hands the focus back to the key field', async () => {
    const { r, field } = await inPlace([chip('sqrt', 'sqrt', true), chip('cbrt', 'sqrt')]);
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Căn bậc ba' })));
    expect(r.math.last.commands.at(-1)).toEqual({ cmd: 'variant', id: 'cbrt' });
    expect(document.activeElement).toBe(field);
  });

  it('Alt+ArrowDown enters the row, Tab walks it and wraps to the key field, Escape goes back', async () => {
    const { field } = await inPlace([chip('pow2', 'pow'), chip('pow3', 'pow'), chip('unwrap', 'pow')]);
    const [first, , last] = within(screen.getByRole('toolbar', { name: 'Đổi dạng' })).getAllByRole('button');
    await key(field, { key: 'ArrowDown', code: 'ArrowDown', altKey: true });
    expect(document.activeElement).toBe(first);
    await key(first!, { key: 'Escape' });
    expect(document.activeElement).toBe(field);
    last!.focus();
    await key(last!, { key: 'Tab' });
    expect(document.activeElement).toBe(field);
  });
});
