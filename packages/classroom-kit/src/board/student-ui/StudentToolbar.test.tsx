// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { boardT } from '../screens/texts';
import { historyWithMath } from '../math/mathedit';
import type { ToolbarEngine, ToolbarState } from './engine-port';

// Counts the column's renders: it lays out its buttons once per render.
const renders = vi.hoisted(() => ({ n: 0 }));
vi.mock('./tool-list', async (original) => {
  const m = await original<typeof import('./tool-list')>();
  return {
    ...m,
    columnItems: (...args: Parameters<typeof m.columnItems>) => {
      renders.n++;
      return m.columnItems(...args);
    },
  };
});

const { StudentToolbar } = await import('./StudentToolbar');

const UA = 'Mozilla/5.0 (X11; Linux x86_64)';
const t = boardT('VI');

function state(over: Partial<ToolbarState> & Record<string, unknown> = {}): ToolbarState {
  return {
    tool: 'pen',
    shape: 'rect',
    sides: 6,
    shapePicked: false,
    color: 'black',
    hlColor: null,
    size: 'thin',
    fontSize: 30,
    bold: false,
    italic: false,
    dashed: false,
    canUndo: false,
    canRedo: false,
    canLaser: false,
    mathOn: true,
    textEdit: null,
    mathEdit: null,
    selection: [],
    uploading: false,
    viewUi: { ready: true, role: 'follow', mode: 'free', locked: false, away: false, zoomed: false },
    viewLocked: false,
    ...over,
  } as ToolbarState;
}

function fakeEngine(): ToolbarEngine & Record<string, ReturnType<typeof vi.fn>> {
  return {
    pickTool: vi.fn(() => true),
    setShape: vi.fn(),
    setSides: vi.fn(),
    setColor: vi.fn(() => true),
    setSize: vi.fn(() => true),
    setDashed: vi.fn(),
    undoOnce: vi.fn(),
    redoOnce: vi.fn(),
    setFontSize: vi.fn(),
    toggleTextStyle: vi.fn(),
    setMathLevel: vi.fn(),
    warmMath: vi.fn(),
    insertImage: vi.fn(),
  } as never;
}

let engine: ReturnType<typeof fakeEngine>;
beforeEach(() => {
  engine = fakeEngine();
  renders.n = 0;
});
afterEach(cleanup);

function show(s: ToolbarState, extra: Partial<Parameters<typeof StudentToolbar>[0]> = {}) {
  const view = render(<StudentToolbar engine={engine} state={s} level="G3_5" t={t} userAgent={UA} {...extra} />);
  const again = (next: ToolbarState) => view.rerender(<StudentToolbar engine={engine} state={next} level="G3_5" t={t} userAgent={UA} {...extra} />);
  return { ...view, again };
}

const names = () => within(screen.getByRole('toolbar')).getAllByRole('button').map((b) => b.getAttribute('aria-label'));

describe('StudentToolbar', () => {
  it('re-renders only when the tool, colour or size change, never for strokes or sync counters', () => {
    let s = state({ rev: 1 });
    const { again } = show(s);
    expect(renders.n).toBe(1);
    for (let i = 0; i < 5; i++) {
      s = { ...s, rev: 2 + i, writingUids: [`u${i}`], sync: { pending: i }, pages: [] } as ToolbarState;
      again(s);
    }
    expect(renders.n).toBe(1);
    again((s = { ...s, color: 'red' }));
    again((s = { ...s, tool: 'eraser' }));
    again((s = { ...s, size: 'thick' }));
    expect(renders.n).toBe(4);
  });

  it.each<[string, Partial<ToolbarState>, boolean, string[]]>([
    [
      'everything',
      { mathOn: true, canLaser: true },
      false,
      ['Chọn', 'Di chuyển', 'Bút', 'Tô sáng', 'Tẩy', 'Chữ', 'Công thức', 'Ảnh', 'Hình', 'Laser', 'Màu và nét: Đen · Nét mảnh', 'Hoàn tác', 'Làm lại'],
    ],
    [
      'a math module that failed for good, no laser, a group board',
      { mathOn: false, mathFailed: true, canLaser: false },
      true,
      ['Chọn', 'Di chuyển', 'Bút', 'Tô sáng', 'Tẩy', 'Chữ', 'Hình', 'Màu và nét: Đen · Nét mảnh', 'Hoàn tác', 'Làm lại'],
    ],
  ])('lists the buttons top to bottom: %s', (_, over, noImage, want) => {
    show(state(over), { noImage });
    expect(names()).toEqual(want);
  });

  it('offers no image button when the engine cannot insert images', () => {
    delete (engine as Partial<typeof engine>).insertImage;
    show(state());
    expect(names()).not.toContain('Ảnh');
    expect(document.querySelector('input[type="file"]')).toBeNull();
  });

  it('titles buttons with their keys, and the hand tool with why it is off', () => {
    const { again } = show(state());
    const title = (name: string) => screen.getByRole('button', { name }).getAttribute('title');
    expect([title('Bút'), title('Công thức'), title('Hoàn tác'), title('Làm lại')]).toEqual(['Bút (P)', 'Công thức (F)', 'Hoàn tác (Ctrl+Z)', 'Làm lại (Ctrl+Shift+Z)']);
    expect(title('Di chuyển')).toBe('Di chuyển (M) — Phóng to bảng để dùng Di chuyển');
    again(state({ viewUi: { ready: true, role: 'follower', mode: 'free', locked: false, away: false, zoomed: true } }));
    expect(title('Di chuyển')).toBe('Di chuyển (M) — Kéo để dời bảng khi đã phóng to');
    again(state({ viewLocked: true, viewUi: { ready: true, role: 'follower', mode: 'follow', locked: true, away: false, zoomed: true } }));
    expect(title('Di chuyển')).toBe('Di chuyển (M) — Giáo viên đang dẫn bảng — bạn xem cùng cả lớp');
    again(state({ tool: 'text' }));
    expect(title('Công thức')).toBe('Chèn công thức vào dòng chữ (Alt+=)');
  });

  it('leaves keys out of titles when shortcuts are off, and names the formula tool by level', () => {
    render(<StudentToolbar engine={engine} state={state()} level="G1_2" t={t} userAgent={UA} shortcuts={false} />);
    expect(screen.getByRole('button', { name: 'Bút' }).getAttribute('title')).toBe('Bút');
    expect(screen.getByRole('button', { name: 'Phép tính' }).textContent).toContain('1+2');
    expect(screen.getByRole('toolbar').getAttribute('data-ui-level')).toBe('g12');
  });

  it('takes a tool on a press, ignores the hand while it is off, undoes and redoes', async () => {
    const user = userEvent.setup();
    show(state({ canUndo: true, canRedo: false }));
    await user.click(screen.getByRole('button', { name: 'Tẩy' }));
    await user.click(screen.getByRole('button', { name: 'Di chuyển' }));
    await user.click(screen.getByRole('button', { name: 'Hoàn tác' }));
    expect((engine.pickTool as unknown as ReturnType<typeof vi.fn>).mock.calls).toEqual([['eraser']]);
    expect(engine.undoOnce).toHaveBeenCalledTimes(1);
    expect((screen.getByRole('button', { name: 'Làm lại' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('shows the formula button before the module is in; its first press fetches the module and takes the tool once ready', async () => {
    const user = userEvent.setup();
    const { again } = show(state({ mathOn: false }));
    expect(engine.warmMath).not.toHaveBeenCalled();
    const button = () => screen.getByRole('button', { name: 'Công thức' });
    await user.click(button());
    const pick = engine.pickTool as unknown as ReturnType<typeof vi.fn>;
    expect(engine.warmMath).toHaveBeenCalledTimes(1);
    expect([pick.mock.calls, button().getAttribute('aria-busy')]).toEqual([[], 'true']);
    again(state({ mathOn: true }));
    expect([pick.mock.calls, button().getAttribute('aria-busy')]).toEqual([[['math']], null]);
    again(state({ mathOn: true, tool: 'math' }));
    expect(engine.pickTool).toHaveBeenCalledTimes(1);
  });

  it('forgets a press on the formula button when the module fails for good', async () => {
    const user = userEvent.setup();
    const { again } = show(state({ mathOn: false }));
    await user.click(screen.getByRole('button', { name: 'Công thức' }));
    again(state({ mathOn: false, mathFailed: true }));
    expect(names()).not.toContain('Công thức');
    again(state({ mathOn: true, mathFailed: false }));
    expect(engine.pickTool).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<ToolbarState>, [boolean, boolean]]>([
    ['no steps, nothing open', {}, [false, false]],
    ['a board step to undo', { canUndo: true }, [true, false]],
    ['a formula open: its own steps', { mathEdit: { lost: false } as ToolbarState['mathEdit'] }, [true, true]],
    ['a lost formula: only the board', { mathEdit: { lost: true } as ToolbarState['mathEdit'], canRedo: true }, [false, true]],
  ])('enables undo and redo from the engine history: %s', (_, over, [undo, redo]) => {
    engine.historyOf = vi.fn(historyWithMath);
    show(state(over));
    const off = (name: string) => (screen.getByRole('button', { name }) as HTMLButtonElement).disabled;
    expect([!off('Hoàn tác'), !off('Làm lại')]).toEqual([undo, redo]);
  });

  it('is one tab stop on the held tool; arrows, Home and End move around it, wrapping', async () => {
    const user = userEvent.setup();
    show(state({ tool: 'highlight' }));
    const stops = within(screen.getByRole('toolbar'))
      .getAllByRole('button')
      .filter((b) => b.tabIndex === 0);
    expect(stops.map((b) => b.getAttribute('aria-label'))).toEqual(['Tô sáng']);
    act(() => stops[0]!.focus());
    await user.keyboard('{ArrowDown}');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Tẩy');
    await user.keyboard('{Home}');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Chọn');
    await user.keyboard('{ArrowUp}');
    // Redo is disabled and skipped: the last reachable one is undo... also disabled, so the ink button.
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Màu và nét: Đen · Nét mảnh');
  });
});

describe('the ink pop-up', () => {
  const openInk = async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button', { name: /^Màu và/ }));

  it('puts yellow first while the highlighter is held', async () => {
    const user = userEvent.setup();
    show(state({ tool: 'highlight', hlColor: 'yellow' }));
    await openInk(user);
    const inks = within(screen.getByRole('group', { name: 'Màu bút' })).getAllByRole('button');
    expect(inks.map((b) => b.getAttribute('aria-label'))).toEqual(['Màu Vàng', 'Màu Đen', 'Màu Xanh dương', 'Màu Đỏ', 'Màu Xanh lá', 'Màu Cam', 'Màu Tím', 'Màu Hồng', 'Màu Xám']);
    expect(inks[0]!.getAttribute('aria-pressed')).toBe('true');
  });

  it('picks a colour and a size and closes', async () => {
    const user = userEvent.setup();
    show(state());
    await openInk(user);
    await user.click(screen.getByRole('button', { name: 'Màu Đỏ' }));
    expect(engine.setColor).toHaveBeenCalledWith('red');
    expect(screen.queryByRole('dialog')).toBeNull();
    await openInk(user);
    await user.click(screen.getByRole('button', { name: 'Nét đậm' }));
    expect(engine.setSize).toHaveBeenCalledWith('thick');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('in text mode shows the scope, the styles and five text sizes, and stays open while typing', async () => {
    const user = userEvent.setup();
    show(state({ tool: 'text', textEdit: 'box1', textStyle: { scope: 'selected' }, bold: true, fontSize: 40 }));
    expect(screen.getByRole('button', { name: 'Màu và chữ: Đen · Chữ lớn · Đậm' })).toBeTruthy();
    await openInk(user);
    const pop = screen.getByRole('dialog');
    expect(within(pop).getByText('Chữ đang chọn')).toBeTruthy();
    expect(within(screen.getByRole('group', { name: 'Cỡ chữ' })).getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual([
      'Chữ nhỏ',
      'Chữ vừa',
      'Chữ lớn',
      'Chữ rất lớn',
      'Chữ cực lớn',
    ]);
    expect(screen.queryByRole('group', { name: 'Cỡ nét' })).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Màu Xanh lá' }));
    await user.click(screen.getByRole('button', { name: 'Nghiêng' }));
    expect(engine.setColor).toHaveBeenCalledWith('green');
    expect(engine.toggleTextStyle).toHaveBeenCalledWith('italic');
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('offers the line style with the shape tool, and names black chalk white on a chalkboard', async () => {
    const user = userEvent.setup();
    show(state({ tool: 'shape', chalk: true }));
    await openInk(user);
    expect(screen.getByRole('button', { name: 'Màu Phấn trắng' })).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Nét đứt' }));
    expect(engine.setDashed).toHaveBeenCalledWith(true);
  });

  it('closes on Escape and on a press outside', async () => {
    const user = userEvent.setup();
    show(state());
    await openInk(user);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    await openInk(user);
    await user.click(document.body);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('the shape menu', () => {
  it('takes a shape and closes; the polygon stays open with its sides', async () => {
    const user = userEvent.setup();
    const { again } = show(state());
    await user.click(screen.getByRole('button', { name: 'Hình' }));
    const groups = screen.getAllByRole('group').map((g) => g.getAttribute('aria-label'));
    expect(groups).toEqual(['Tam giác', 'Tròn', 'Tứ giác', 'Đường', 'Khác']);
    await user.click(screen.getByRole('button', { name: 'Hình thoi' }));
    expect(engine.setShape).toHaveBeenLastCalledWith('diamond');
    expect(screen.queryByRole('dialog')).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Hình' }));
    await user.click(screen.getByRole('button', { name: 'Đa giác đều' }));
    expect(engine.setShape).toHaveBeenLastCalledWith('regular_polygon');
    again(state({ tool: 'shape', shape: 'regular_polygon', shapePicked: true, sides: 5 }));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Bớt một cạnh' }) as HTMLButtonElement).disabled).toBe(true);
    await user.click(screen.getByRole('button', { name: 'Thêm một cạnh' }));
    expect(engine.setSides).toHaveBeenCalledWith(6);
    expect(screen.getByRole('button', { name: 'Hình: Đa giác đều 5 cạnh' })).toBeTruthy();
  });

  it('takes the last shape again at once when opened from another tool', async () => {
    const user = userEvent.setup();
    show(state({ tool: 'pen', shape: 'star', shapePicked: true }));
    await user.click(screen.getByRole('button', { name: 'Hình: Ngôi sao' }));
    expect(engine.setShape).toHaveBeenCalledWith('star');
  });
});
