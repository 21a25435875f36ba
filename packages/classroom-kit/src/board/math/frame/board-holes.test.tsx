// @vitest-environment jsdom
// A press on the formula drawn on the board while the box edits it: the box
// is asked to select the empty hole under the press in its source field
// (watched on the box's api, which the box itself fills).
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { flush, useBoardTestClock } from '../../engine/fake-clock';
import { mathBoard } from '../../engine/math-fixture';
import { boxApiOf } from '../box/board-holes';
import { Room, useBoardRoomSize } from './room-fixture';

useBoardTestClock();
useBoardRoomSize();
afterEach(cleanup);

// The board is 1000 px wide: 0.625 px a board unit, so 0.000625 px a layout
// unit; the fake drawing puts each \square 7 × 28,000 units wide where its
// characters stand, and the canvas has 8 px of padding.
const U = 0.000625;
const px = (x: number, y: number) => ({ clientX: 8 + x * U, clientY: 8 + (y + 44_800) * U });

describe('a press on a hole of the formula drawn on the board', () => {
  it.each<[name: string, at: { clientX: number; clientY: number }, hole: number | null, column?: boolean]>([
    ['the first hole', px(98_000, 0), 0],
    ['the second hole', px(322_000, 0), 1],
    ['the edge of the second hole, within reach', px(223_900, -44_900), 1],
    ['the plus sign between them', px(210_000, 0), null],
    ['below the holes', px(98_000, 12_000), null],
    ['a hole of a calculation edited in place, which has no box', px(98_000, 0), null, true],
  ])('%s', async (_name, at, hole, column = false) => {
    const r = await mathBoard();
    const e = r.b.engine;
    render(<Room engine={e} />);
    await act(async () => {
      expect(e.tapMath(400, 300)).toBe('new');
      e.mathExec({ cmd: 'setLatex', latex: '\\square+\\square' });
      await flush();
    });
    screen.getByRole('textbox', { name: 'Mã công thức' });
    const api = boxApiOf(e);
    const box = api.selectHole!;
    const asked: number[] = [];
    api.selectHole = (k) => (asked.push(k), box(k));
    if (column) await act(async () => void e.mathExec({ cmd: 'toColumn' }));
    const canvas = document.querySelector<HTMLCanvasElement>('.mathedit__canvas')!;
    await act(async () => {
      fireEvent.pointerDown(canvas, { ...at, pointerType: 'mouse', button: 0 });
      await flush();
    });
    expect(asked).toEqual(hole === null ? [] : [hole]);
    expect(document.querySelector<HTMLElement>('.mathedit')?.dataset.mode).toBe(column ? 'inplace' : 'box');
  });
});
