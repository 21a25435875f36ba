// @vitest-environment jsdom
// The room's own toasts and strips on a fake clock: the welcome (with its
// confetti), then the watermark's introduction (and the seen flag), the
// welcome skipped under the activities' join band, the board opened only
// after the room settled, the focus toasts, and the lost teacher's tag and
// banner with their timing.
import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { roomPropsFixture, type RoomPropsOverrides } from '../room/props-fixture';
import { useFakeRooms, settle, advance } from './room-screen-fixture';
import { StudentRoom } from './StudentRoom';

vi.mock('../livekit/room-factory', () => import('./room-screen-fixture').then((m) => m.fakeRoomFactory));

useFakeRooms({ fakeClock: true });

const toast = () => document.querySelector('[data-part="room-toast"]')?.textContent ?? '';
/** The welcome's confetti, decoration hidden from assistive technology. */
const confetti = () => document.querySelector('[data-part="room-toast-slot"] [data-part="confetti"][aria-hidden="true"]') !== null;
const sync = { getState: () => ({ status: 'online', offlineSince: null, pending: 0, perm: { stage: '' }, showcase: null }), subscribe: () => () => {} };
const active = { sync: sync as never, initial: {} };

async function mount(o: RoomPropsOverrides = {}) {
  const view = render(<StudentRoom {...roomPropsFixture(o)} />);
  await settle();
  return { rerender: async (n: RoomPropsOverrides) => (view.rerender(<StudentRoom {...roomPropsFixture(n)} />), await settle()) };
}

describe('the room toasts', () => {
  it('the welcome, then the watermark introduction once it is gone, marked seen once', async () => {
    const onWatermarkSeen = vi.fn();
    await mount({ watermark: 'Nguyễn An', onWatermarkSeen });
    expect(toast()).toBe('Vào lớp thành công! Chào An');
    expect(confetti()).toBe(true);
    expect(onWatermarkSeen).not.toHaveBeenCalled();
    await advance(3_200);
    expect(toast()).toContain('Tên bạn hiện mờ trên màn');
    expect(confetti()).toBe(false);
    expect(onWatermarkSeen).toHaveBeenCalledTimes(1);
    await advance(6_000);
    expect(toast()).toBe('');
  });

  it('the join band saying "joined" takes the welcome, and the watermark still comes', async () => {
    await mount({ watermark: 'Nguyễn An', activities: { joinBand: 'joined' } });
    expect(toast()).toContain('Tên bạn hiện mờ trên màn');
  });

  it('a board opened in the first seconds says nothing; later it names the teacher, and a hide too', async () => {
    const r = await mount();
    await advance(1_000);
    await r.rerender({ board: { active } });
    expect(toast()).toBe('Vào lớp thành công! Chào An');
    await advance(5_000);
    await r.rerender({ board: { active: null, hiddenSeq: 1 } });
    expect(toast()).toBe('Cô Lan đã đóng bảng');
    await r.rerender({ board: { active, hiddenSeq: 1 } });
    expect(toast()).toBe('Cô Lan đã mở bảng');
  });

  it('focus on and off toast; a new focus notice toasts once', async () => {
    const r = await mount();
    await advance(3_200);
    await r.rerender({ focus: 'on' });
    expect(toast()).toBe('Giờ Tập trung — cả lớp cùng chú ý nhé');
    await r.rerender({ focus: 'on', focusNotice: { kind: 'captureBlocked', seq: 1 } });
    expect(toast()).toContain('Trong giờ học không chụp màn hình được');
    await r.rerender({ focus: 'off', focusNotice: { kind: 'captureBlocked', seq: 1 } });
    expect(toast()).toBe('Giáo viên đã tắt tập trung');
  });
});

describe('the lost teacher', () => {
  const tag = () => document.querySelector('[data-part="host-tag"]')?.textContent ?? null;
  const band = () => document.querySelector<HTMLElement>('[data-part="room-band"]')?.dataset.band ?? null;

  it('the stage tags the tile at once; after a return the tag waits 3 s before showing again', async () => {
    const r = await mount();
    await r.rerender({ host: { lost: true } });
    expect(tag()).toBe('Cô Lan mất kết nốiLớp vẫn tiếp tục');
    await r.rerender({ host: { lost: false } });
    expect(tag()).toBeNull();
    await advance(1_000);
    await r.rerender({ host: { lost: true, hasController: true } });
    expect(tag()).toBeNull();
    await advance(2_000);
    expect(tag()).toBe('Cô Lan mất kết nốiTrợ giảng đang giữ lớp');
  });

  it("on the board the banner: the assistant's once for 6 s, the others stay", async () => {
    const r = await mount({ board: { active } });
    await r.rerender({ board: { active }, host: { lost: true, hasController: true } });
    expect(band()).toBe('hostBannerAssistant');
    await advance(6_000);
    expect(band()).toBeNull();
    await r.rerender({ board: { active }, host: { lost: true, leftOnPurpose: true } });
    expect(band()).toBe('hostBannerGone');
    await advance(60_000);
    expect(band()).toBe('hostBannerGone');
  });

  it('the board screen shows the weak-network band, not the veil, while reconnecting', async () => {
    const r = await mount({ board: { active } });
    await r.rerender({ board: { active }, reconnecting: true });
    expect(document.querySelector('.sroom')?.getAttribute('data-view')).toBe('board');
    expect(document.querySelector('[data-part="room-veil"]')).toBeNull();
    expect(band()).toBe('offlineVeilLittle');
  });
});
