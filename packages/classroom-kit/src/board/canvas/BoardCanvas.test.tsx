// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Profiler, StrictMode, useSyncExternalStore } from 'react';
import { act, cleanup, render, screen } from '@testing-library/react';
import { FakeBoard } from '../engine/fake-board';
import { flush, useBoardTestClock } from '../engine/fake-clock';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { fakeClockTimers } from '../sync/fake-socket';
import { BoardCanvas } from './BoardCanvas';
import { ENGINE_HANDOFF_MS, EMPTY_HINT_MS } from './constants';
import { useBoard } from './use-board';
import { RoomLanguageProvider, type RoomLanguage } from '../../i18n/language';

useBoardTestClock();

beforeEach(() => {
  // jsdom has no 2D canvas; the painter skips layers without a context.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});
afterEach(cleanup);

const STUDENT = { id: 'u-an', isTeacher: false };
const TEACHER = { id: 'u-gv', isTeacher: true };

async function openBoard(viewer = STUDENT) {
  const b = new FakeBoard({ viewer, pages: ['p1', 'p2'] });
  b.engine.bind();
  await b.online(flush, { canWrite: true });
  await flush();
  return b;
}

function Room({ engine, onRender, over }: { engine: BoardEngine; onRender?: () => void; over?: Partial<EngineState> }) {
  const state = useSyncExternalStore(engine.subscribe, engine.getState);
  return (
    <Profiler id="canvas" onRender={() => onRender?.()}>
      <BoardCanvas engine={engine} state={{ ...state, ...over }} />
    </Profiler>
  );
}

describe('BoardCanvas', () => {
  it('does not render once per stroke point', async () => {
    const b = await openBoard();
    let renders = 0;
    render(<Room engine={b.engine} onRender={() => renders++} />);
    await act(flush);
    act(() => {
      expect(b.engine.beginStroke(100, 100)).toBe(true);
      b.engine.moveStroke(110, 100);
    });
    await act(() => vi.advanceTimersByTimeAsync(50));
    const before = renders;
    for (let i = 0; i < 60; i++) {
      act(() => b.engine.moveStroke(120 + i * 5, 100 + (i % 7)));
      await act(() => vi.advanceTimersByTimeAsync(8));
    }
    expect(renders - before).toBe(0);
    act(() => b.engine.endStroke());
    await act(flush);
    expect(b.socket.ops().filter((op) => op.kind.case === 'addObject')).toHaveLength(1);
  });

  it.each([
    ['pointer moves', ['pointermove']],
    ['raw updates and the pointer moves after them', ['pointerrawupdate', 'pointermove']],
  ])('neither renders nor publishes engine state for %s on the touch layer', async (_, types) => {
    // The frame 800 px wide on the page: a move of 5 px is 10 board units.
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, width: 800, height: 450, right: 800, bottom: 450, x: 0, y: 0, toJSON: () => ({}) });
    const b = await openBoard();
    let renders = 0;
    const view = render(<Room engine={b.engine} onRender={() => renders++} />);
    await act(flush);
    const touch = view.container.querySelector('.board__touch')!;
    const fire = (type: string, x: number, buttons = 1) =>
      touch.dispatchEvent(new PointerEvent(type, { pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons, clientX: x, clientY: 40, bubbles: true, cancelable: true }));
    // A raw update before the press tells input the web view sends them.
    act(() => {
      fire('pointerrawupdate', 5, 0);
      fire('pointerdown', 10);
    });
    await act(flush);
    let published = 0;
    const off = b.engine.subscribe(() => published++);
    const before = renders;
    for (let i = 1; i <= 40; i++) {
      act(() => types.forEach((type) => fire(type, 10 + i * 5)));
      await act(() => vi.advanceTimersByTimeAsync(8));
    }
    expect({ renders: renders - before, published }).toEqual({ renders: 0, published: 0 });
    off();
    act(() => void fire('pointerup', 210, 0));
    await act(flush);
    const added = b.socket.ops().flatMap((op) => (op.kind.case === 'addObject' ? [op.kind.value.object] : []));
    // Every move reached the engine: one point each, and the press.
    expect(added.map((o) => (o?.props?.points.length ?? 0) / 2)).toEqual([41]);
  });

  it('names the frame and the figure and tells the page state', async () => {
    const b = await openBoard();
    render(<Room engine={b.engine} />);
    await act(flush);
    const frame = screen.getByRole('region', { name: 'Bảng tương tác' });
    expect(frame.getAttribute('data-state')).toBe('default');
    expect(frame.className).toBe('board board--pen');
    expect(screen.getByRole('img', { name: 'Bảng trang 1, 0 nét' }).getAttribute('data-render')).toBe('2d');
    cleanup();
    render(<Room engine={b.engine} over={{ canWrite: false }} />);
    expect(screen.getByRole('region').getAttribute('data-state')).toBe('disabled');
    expect(screen.getByRole('region').className).toBe('board');
  });

  it('covers a page that failed to load with a retry', async () => {
    const b = await openBoard();
    const pages = b.engine.getState().pages.map((p) => (p.id === 'p1' ? { ...p, load: 'error' as const } : p));
    const retry = vi.spyOn(b.engine, 'retryPage').mockImplementation(() => {});
    render(<Room engine={b.engine} over={{ pages }} />);
    expect(screen.getByRole('alert').textContent).toContain('Chưa tải được bảng');
    expect(screen.getByRole('region').getAttribute('data-state')).toBe('error');
    act(() => screen.getByRole('button', { name: 'Thử lại' }).click());
    expect(retry).toHaveBeenCalledOnce();
  });

  it.each([
    ['a student never sees the empty-page hint', STUDENT, false],
    ['a teacher sees it for 3 s', TEACHER, true],
  ])('%s', async (_, viewer, shows) => {
    const b = await openBoard(viewer);
    render(<Room engine={b.engine} />);
    await act(flush);
    expect(screen.queryByRole('note') !== null).toBe(shows);
    await act(() => vi.advanceTimersByTimeAsync(EMPTY_HINT_MS));
    expect(screen.queryByRole('note')).toBeNull();
  });

  it('sets the lost-image label in the screen’s language, and again when it changes', async () => {
    const b = await openBoard();
    const label = vi.spyOn(b.engine, 'setMissingImageLabel');
    const In = ({ lang }: { lang: RoomLanguage }) => (
      <RoomLanguageProvider language={lang}>
        <Room engine={b.engine} />
      </RoomLanguageProvider>
    );
    const { rerender } = render(<In lang="EN" />);
    await act(flush);
    expect(label).toHaveBeenLastCalledWith('Image no longer available');
    rerender(<In lang="VI" />);
    await act(flush);
    expect(label).toHaveBeenLastCalledWith('Ảnh không còn');
  });

  it('gives back the tool from before the hand when the view returns to fit', async () => {
    const b = await openBoard();
    const setTool = vi.spyOn(b.engine, 'setTool');
    const ui = { ready: true, role: 'follower', mode: 'free', locked: false, away: false } as const;
    const { rerender } = render(<Room engine={b.engine} over={{ tool: 'highlight', viewUi: { ...ui, zoomed: true } as never }} />);
    rerender(<Room engine={b.engine} over={{ tool: 'hand', viewUi: { ...ui, zoomed: true } as never }} />);
    expect(setTool).not.toHaveBeenCalled();
    rerender(<Room engine={b.engine} over={{ tool: 'hand', viewUi: { ...ui, zoomed: false } as never }} />);
    expect(setTool).toHaveBeenCalledWith('highlight');
  });
});

describe('useBoard', () => {
  function Screen({ b, seen }: { b: FakeBoard; seen: Set<BoardEngine> }) {
    const { engine, state } = useBoard({ sync: b.sync, viewer: STUDENT, initial: b.init, timers: fakeClockTimers });
    seen.add(engine);
    return <BoardCanvas engine={engine} state={state} />;
  }

  it('disposes the engine after leaving the room, StrictMode included', async () => {
    const b = new FakeBoard({ viewer: STUDENT });
    const seen = new Set<BoardEngine>();
    const view = render(
      <StrictMode>
        <Screen b={b} seen={seen} />
      </StrictMode>,
    );
    await act(flush);
    expect(seen.size).toBe(1);
    const [engine] = [...seen];
    await act(() => vi.advanceTimersByTimeAsync(2 * ENGINE_HANDOFF_MS));
    expect(engine!.isDisposed()).toBe(false);
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_HANDOFF_MS));
    expect(engine!.isDisposed()).toBe(true);
  });

  it('hands the same engine, unsent strokes and all, to the next screen within 3 s', async () => {
    const b = new FakeBoard({ viewer: STUDENT });
    const seen = new Set<BoardEngine>();
    const room = render(<Screen b={b} seen={seen} />);
    await act(flush);
    const [engine] = [...seen];
    room.unmount();
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_HANDOFF_MS - 100));
    const lost = render(<Screen b={b} seen={seen} />);
    await act(() => vi.advanceTimersByTimeAsync(2 * ENGINE_HANDOFF_MS));
    expect(seen.size).toBe(1);
    expect(engine!.isDisposed()).toBe(false);
    lost.unmount();
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_HANDOFF_MS));
    expect(engine!.isDisposed()).toBe(true);
  });
});
