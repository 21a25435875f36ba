// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { flush, useBoardTestClock } from '../../engine/fake-clock';
import { mathBoard, type MathRig } from '../../engine/math-fixture';
import type { MathUnsaved } from '../mathedit';
import { Room, useBoardRoomSize } from './room-fixture';

useBoardTestClock();
useBoardRoomSize();
afterEach(cleanup);

const frame = () => document.querySelector<HTMLElement>('.mathedit');

describe('the formula editor frame over the board', () => {
  const LONG = 'x+'.repeat(60);
  const column = (r: MathRig) => r.b.engine.mathExec({ cmd: 'toColumn' });
  const cases: { name: string; latex?: string; act: (r: MathRig) => void; mode: string; bar: string | null; error: boolean; wide?: boolean; float?: boolean }[] = [
    { name: 'a new formula is edited in the box', act: () => {}, mode: 'box', bar: null, error: false },
    { name: 'a formula wider than the page warns in the box', latex: LONG, act: () => {}, mode: 'box', bar: null, error: true, wide: true },
    { name: 'a column calculation is edited in place under its bar', act: column, mode: 'inplace', bar: 'Phép đặt tính', error: false },
    { name: 'a calculation that leaves the board frame shows its floating copy', latex: LONG, act: column, mode: 'inplace', bar: 'Phép đặt tính', error: false, float: true },
    {
      name: 'a dead session keeps only its text form',
      act: (r) => {
        r.math.last.trapNext = true;
        r.b.engine.mathExec({ cmd: 'key', text: 'a' });
      },
      mode: 'inplace',
      bar: 'Phép đặt tính',
      error: true,
    },
  ];
  it.each(cases)('$name', async ({ latex = '12+3', act: step, mode, bar, error, wide = false, float = false }) => {
    const r = await mathBoard();
    render(<Room engine={r.b.engine} />);
    await act(async () => {
      expect(r.b.engine.tapMath(400, 300)).toBe('new');
      r.b.engine.mathExec({ cmd: 'setLatex', latex });
      step(r);
      await flush();
    });
    expect(frame()?.dataset.mode).toBe(mode);
    expect(frame()?.hasAttribute('data-error')).toBe(error);
    expect(screen.queryByRole('toolbar', { name: bar ?? 'Phép đặt tính' }) !== null).toBe(bar !== null);
    const field = screen.queryByRole('textbox', { name: /^Ô soạn công thức/ });
    expect(field !== null).toBe(mode === 'inplace');
    if (field) expect(document.activeElement).toBe(field);
    expect(screen.queryByText('Công thức dài quá — tách thành hai công thức') !== null).toBe(wide);
    expect(screen.queryByRole('img', { name: /^Đang gõ: / }) !== null).toBe(float);
  });

  it('in the lost mode offers undo and redo with their keys, and Enter keeps the text form', async () => {
    const r = await mathBoard();
    render(<Room engine={r.b.engine} />);
    await act(async () => {
      r.b.engine.tapMath(400, 300);
      r.b.engine.mathExec({ cmd: 'setLatex', latex: 'x+1' });
      r.math.last.trapNext = true;
      r.b.engine.mathExec({ cmd: 'key', text: 'a' });
      await flush();
    });
    expect(screen.getByText('Chưa vẽ được công thức — chạm ra ngoài để giữ dạng chữ')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Hoàn tác' }).title).toBe('Hoàn tác (Ctrl+Z)');
    expect(screen.getByRole('button', { name: 'Làm lại' }).title).toBe('Làm lại (Ctrl+Y)');
    expect(screen.queryByRole('toolbar', { name: 'Đổi dạng' })).toBeNull();
    // Other keys do nothing while the session is dead.
    await act(async () => {
      fireEvent.keyDown(screen.getByRole('textbox'), { key: 'b', code: 'KeyB' });
      await flush();
    });
    expect(r.b.engine.getState().mathEdit).not.toBeNull();
    await act(async () => {
      fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Enter', code: 'Enter' });
      await flush();
    });
    expect(r.b.engine.getState().mathEdit).toBeNull();
    expect(frame()).toBeNull();
  });

  const unsaved = (o: Partial<MathUnsaved>): MathUnsaved => ({ id: 'u1', pageId: 'p1', reason: 'noperm', x: 300, y: 300, color: 'black', fontSize: 56, bold: false, latex: 'x+1', text: 'x+1', ...o });
  it.each([
    { name: 'a grade-2 student: one sentence and no buttons', grade: 2, item: unsaved({ reason: 'toolarge' }), text: 'Phép tính chưa lên bảng — nhờ giáo viên', buttons: [] },
    { name: 'an older student: the reason and what to do', grade: 7, item: unsaved({ reason: 'gone' }), text: 'Công thức này vừa bị xoá', buttons: ['Đặt lại', 'Bỏ'] },
  ])('an unsaved formula for $name', async ({ grade, item, text, buttons }) => {
    const r = await mathBoard();
    r.b.engine.setMathContext({ grade });
    render(<Room engine={r.b.engine} over={{ mathUnsaved: [item] }} />);
    await act(flush);
    const view = document.querySelector<HTMLElement>('[data-math-unsaved="u1"]')!;
    expect(view.querySelector('[role="status"] span')?.textContent).toBe(text);
    expect([...view.querySelectorAll('button')].map((b) => b.textContent)).toEqual(buttons);
  });
});
