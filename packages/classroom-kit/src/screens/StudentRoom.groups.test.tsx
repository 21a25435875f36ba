// @vitest-environment jsdom
// The room screen's group wiring: the group room replaces the main room in
// the group phases, the pills in the status cluster, the corner label of
// another group's work on the teacher's board, and the dot of the ended
// group's work on the student's work tab.
import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { roomPropsFixture } from '../room/props-fixture';
import { fakeRouter, G, inGroup, myOf } from '../room/router/fake-group';
import { groupRtOf } from '../room/groups/rt';
import { useFakeRooms } from './room-screen-fixture';
import { StudentRoom } from './StudentRoom';

vi.mock('../livekit/room-factory', () => import('./room-screen-fixture').then((m) => m.fakeRoomFactory));

useFakeRooms({ teacher: false });

function mount() {
  const f = fakeRouter();
  const state = { status: 'online', offlineSince: null, pending: 0, perm: { stage: '' }, showcase: null };
  const sync = { getState: () => state, subscribe: () => () => {} };
  const props = roomPropsFixture({
    board: { active: { sync: sync as never, initial: {} }, classSync: sync as never },
    workspace: { controller: { sync } },
    groups: { router: f.router, tier: 'UPPER', actions: {} },
    slots: { teacherBoard: () => null, groupRoom: () => <div data-part="test-group-room" /> },
  });
  render(<StudentRoom {...props} />);
  f.router.start();
  return f;
}

const screenOf = () => document.querySelector('.sroom')?.getAttribute('data-room-screen');
const text = (sel: string) => document.querySelector(sel)?.textContent ?? null;

describe('the room screen with groups', () => {
  it('shows the group room from the join on, and the main room again after', async () => {
    const f = mount();
    await act(async () => f.answerRead(inGroup(2, 'g1', { entered: true })));
    expect(screenOf()).toBe('group');
    await act(async () => f.answerJoin(G('g1')));
    expect(document.querySelector('[data-part="test-group-room"]')).not.toBeNull();
    await act(async () => f.router.applyMy(inGroup(3, 'g1', { entered: false, roomKind: 'MAIN', roomGroupId: null })));
    expect(screenOf()).not.toBe('group');
  });

  it('tells in the status cluster that groups are being made', async () => {
    const f = mount();
    await act(async () => f.answerRead(myOf({ version: 2 })));
    expect(text('[data-part="group-arranging"]')).toBe('Đang xếp nhóm');
  });

  it.each([
    ['with its name', 'Nhóm Sao', 'Bài Nhóm Sao · chỉ xem'],
    ['without a name yet', undefined, 'Bài nhóm · chỉ xem'],
  ])('labels another group presenting %s on the teacher board', async (_n, body, label) => {
    const f = mount();
    await act(async () => f.answerRead(inGroup(2, 'g1', { entered: false, roomKind: 'MAIN', roomGroupId: null, presentingGroupId: 'g2' })));
    if (body) act(() => f.router.onRt(groupRtOf({ session_id: 's', type: 'group.present.changed', group_id: 'g2', requested: false, presenting: true, body })!));
    expect(text('[data-part="group-shown-board"]')).toBe(label);
    expect(text('[data-part="group-presenting"]')).toBe(body ? `${body} trình bày` : 'Một nhóm trình bày');
  });

  it('puts the dot of the ended group work on the student work tab', async () => {
    const f = mount();
    await act(async () => f.answerRead(inGroup(2, 'g1', { status: 'ENDED', submittedAt: null })));
    expect(document.querySelector('[data-tab="workspace"]')?.textContent).toContain('Bài Nhóm g1 · Chưa nộp');
  });
});
