// @vitest-environment jsdom
// Hands and speaking turns as the room screen tells them, on a fake clock:
// a hand the teacher lowered, a hand lowered because the class split into
// groups (never told as the teacher's), and a turn from invitation to end.
import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { HandView } from '../room/props';
import { roomPropsFixture, type RoomPropsOverrides } from '../room/props-fixture';
import { useFakeRooms, settle, advance } from './room-screen-fixture';
import { StudentRoom } from './StudentRoom';

vi.mock('../livekit/room-factory', () => import('./room-screen-fixture').then((m) => m.fakeRoomFactory));

useFakeRooms({ fakeClock: true });

const toast = () => document.querySelector('[data-part="room-toast"]')?.textContent ?? '';
const mine: HandView = { accountId: 'u-an', fullName: 'Nguyễn An', raisedAt: '2026-12-19T02:10:00.000Z', position: 1, pin: null };

async function mount(o: RoomPropsOverrides = {}) {
  let last = o;
  const view = render(<StudentRoom {...roomPropsFixture(o)} />);
  await settle();
  // The welcome is over before each case starts.
  await advance(3_200);
  return async (n: RoomPropsOverrides) => {
    last = { ...last, ...n };
    view.rerender(<StudentRoom {...roomPropsFixture(last)} />);
    await settle();
  };
}

describe('the room’s hands and turns', () => {
  it('a hand the teacher lowered is told after a moment', async () => {
    const set = await mount({ hands: [mine] });
    await set({ hands: [] });
    await advance(1_499);
    expect(toast()).toBe('');
    await advance(1);
    expect(toast()).toBe('Cô Lan đã hạ tay giúp bạn');
  });

  it.each<[string, RoomPropsOverrides[]]>([
    ['the hand list first', [{ hands: [] }, { groups: { phase: 'group' } }]],
    ['the groups first', [{ groups: { phase: 'group' } }, { hands: [] }]],
  ])('a hand lowered as the class splits into groups, %s: told as the groups’ doing only', async (_n, steps) => {
    const set = await mount({ hands: [mine] });
    for (const s of steps) {
      await set(s);
      await advance(200);
    }
    expect(toast()).toContain('Lớp vừa chia nhóm nên tay đang giơ đã được hạ');
    await advance(3_000);
    expect(document.body.textContent).not.toContain('đã hạ tay giúp bạn');
  });

  it('an invitation turns the mic wish on and is told; its end turns it off and says so', async () => {
    const media: boolean[] = [];
    const onSpeakResult = vi.fn();
    const set = await mount({ onMediaChange: (m) => void media.push(m.micOn), onSpeakResult });
    await set({ speakEvent: { kind: 'invited', turnId: 't1', from: 'u-gv-lan', seq: 1 } });
    expect(media).toEqual([true]);
    await advance(1_500);
    expect(toast()).toBe('Cô Lan mời bạn nói');
    await set({ speakEvent: { kind: 'ended', turnId: 't1', seq: 2 }, media: { micOn: true, camOn: true } });
    expect(media).toEqual([true, false]);
    expect(toast()).toBe('Đã xong lượt nói');
    expect(onSpeakResult).not.toHaveBeenCalled();
  });
});
