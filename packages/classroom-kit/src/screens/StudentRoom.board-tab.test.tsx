// @vitest-environment jsdom
// The teacher's board tab beside its name: the page on view out of the
// pages (none at the youngest level or with one page), the stage's own label
// for a slide, and the follow state in the level's words, as the board
// reports what it views.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BoardViewInfo } from '../board/screens/board-props';
import type { UiLevel } from '../board/screens/levels';
import { FakeRooms } from '../livekit/room-fake';
import { roomPropsFixture } from '../room/props-fixture';
import { boardTabOf } from './student-room/board-tab';
import { StudentRoom } from './StudentRoom';

const rooms = vi.hoisted(() => ({ current: null as null | { make: (o: unknown) => unknown } }));
vi.mock('../livekit/room-factory', () => ({ makeRoom: (options: unknown) => rooms.current!.make(options) }));

beforeEach(() => void (rooms.current = new FakeRooms() as never));
afterEach(cleanup);

const info = (o: Partial<BoardViewInfo> = {}): BoardViewInfo => ({ n: 2, m: 5, following: false, readAloud: true, ...o });

describe('the board tab label', () => {
  it.each<[string, BoardViewInfo | null, UiLevel, string | null]>([
    ['the page out of the pages', info(), 'G3_5', '2/5'],
    ['the same for the oldest', info(), 'G6_12', '2/5'],
    ['no count at the youngest level', info(), 'G1_2', null],
    ['no count for one page', info({ n: 1, m: 1 }), 'G3_5', null],
    ['a slide keeps its own label', info({ source: 'material', countText: 'Slide 4/12' }), 'G3_5', 'Slide 4/12'],
    ['a slide is named at the youngest level too', info({ source: 'material', countText: 'Slide 4/12' }), 'G1_2', 'Slide 4/12'],
    ['nothing before the board reports', null, 'G3_5', null],
  ])('%s', (_w, i, level, count) => {
    expect(boardTabOf(i, level).count).toBe(count);
  });

  it('the room shows what the board reports, and the follow state in the level words', async () => {
    let report: ((i: BoardViewInfo | null) => void) | undefined;
    const sync = { getState: () => state, subscribe: () => () => {} };
    const state = { status: 'online', offlineSince: null, pending: 0, perm: { stage: '' }, showcase: null };
    const props = (level: UiLevel) =>
      roomPropsFixture({
        board: { level, active: { sync: sync as never, initial: {} }, classSync: sync as never },
        workspace: { controller: { sync } },
        slots: {
          teacherBoard: ({ onViewInfo }) => {
            report = onViewInfo;
            return null;
          },
        },
      });
    const view = render(<StudentRoom {...props('G3_5')} />);
    await act(async () => {});
    const tab = () => document.querySelector('[data-tab="board"]')!;
    const part = (name: string) => tab().querySelector(`[data-part="${name}"]`)?.textContent ?? null;
    expect([part('board-tab-count'), part('board-tab-follow')]).toEqual([null, null]);
    act(() => report!(info({ following: true })));
    expect([part('board-tab-count'), part('board-tab-follow')]).toEqual(['2/5', 'Đang theo giáo viên']);
    view.rerender(<StudentRoom {...props('G1_2')} />);
    expect([part('board-tab-count'), part('board-tab-follow')]).toEqual([null, 'Nhìn theo giáo viên']);
    // A source the stage names is read out with the selected tab, its count shown as the source counts.
    act(() => report!(info({ source: 'Slide 4/12', countText: '4/12' })));
    expect([part('board-tab-count'), tab().getAttribute('aria-selected') === 'true' ? tab().getAttribute('aria-label') : 'not selected']).toEqual(['4/12', 'Bảng của giáo viên · Slide 4/12']);
    act(() => report!(null));
    expect(part('board-tab-follow')).toBeNull();
  });
});
