// @vitest-environment jsdom
// Switching between the tabs makes no engine: the work screen, shown,
// hidden or built anew, draws the engine the controller holds.
import { describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { BoardEngine } from '../engine/engine';
import { FakeBoard } from '../engine/fake-board';
import { flush } from '../engine/fake-clock';
import { useBoardScreenSetup } from '../screens/board-screen-fixture';
import { BoardStudent } from '../screens/BoardStudent';
import { WorkspaceController } from './controller';

useBoardScreenSetup();

describe('switching to the work and back', () => {
  it('builds no engine, however often and however long the work is away', async () => {
    const made = vi.spyOn(BoardEngine.prototype, 'bind');
    const b = new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, pages: ['w1'] });
    const ctl = new WorkspaceController({ sync: b.sync, initial: b.init, viewerId: 'u-an' });
    const seen = new Set<BoardEngine>();
    const screen = (hidden: boolean) => (
      <BoardStudent sync={b.sync} initial={b.init} viewer={{ id: 'u-an', name: 'An' }} workspace={{ owner: true }} hidden={hidden} onEngine={(e) => e && seen.add(e)} />
    );
    const view = render(screen(false));
    await act(() => b.online(flush, { canWrite: true }));
    for (let i = 0; i < 10; i++) view.rerender(screen(i % 2 === 0));
    // The work screen gone for longer than any handoff, then built again.
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    render(screen(false));
    await act(flush);
    expect([made.mock.calls.length, [...seen]]).toEqual([1, [ctl.engine]]);
    ctl.dispose();
  });
});
