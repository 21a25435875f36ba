// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { LockState } from '../logic/notice-page';
import { WaitingRoom, type WaitingRoomProps } from './WaitingRoom';

vi.mock('../livekit/useLocalMedia', () => ({ useLocalMedia: () => ({ mic: 'ok', cam: 'ok', videoTrack: null, retry: () => undefined }) }));
vi.mock('../livekit/media', () => ({ TrackVideo: () => <video /> }));

afterEach(cleanup);

function locked(lock: LockState, more: { still?: boolean; level?: 'G1_2' | null } = {}, onAskAgain = () => undefined) {
  const p: WaitingRoomProps = {
    language: 'VI',
    header: { subjectName: 'Toán', className: '3A' },
    viewerName: 'An',
    phase: 'waiting',
    teacherPresent: true,
    teacherAway: false,
    ageBand: null,
    otherDevice: false,
    offline: false,
    error: false,
    onRetry: () => undefined,
    media: { micOn: true, camOn: true },
    onMediaChange: () => undefined,
    onLeave: async () => undefined,
    clockOf: () => '',
    locked: { lock, still: more.still ?? false, asking: false, onAskAgain, level: more.level ?? null },
  };
  return render(<WaitingRoom {...p} />);
}

describe('the lobby of a locked class', () => {
  it.each<[LockState, 'G1_2' | null, string, string | null]>([
    ['locked', null, 'Lớp đang khoá', null],
    ['unknown', null, 'Lớp đang khoá', 'secondary'],
    ['unlocked', null, 'Giáo viên đã mở khoá lớp', 'primary'],
    ['unlocked', 'G1_2', 'Giáo viên mở khoá lớp rồi', 'primary'],
  ])('%s at level %s: %s, ask button %s', (lock, level, title, button) => {
    locked(lock, { level });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(title);
    const ask = screen.queryByText('Xin vào lớp')?.closest('button') ?? null;
    expect(ask?.getAttribute('data-variant') ?? null).toBe(button);
    expect(screen.queryByText('Đang ở phòng chờ')).toBeNull();
  });

  it('keeps the still-locked warning until the class is unlocked', () => {
    const onAsk = vi.fn();
    locked('unknown', { still: true }, onAsk);
    expect(screen.getByText('Lớp vẫn đang khoá')).toBeTruthy();
    fireEvent.click(screen.getByText('Xin vào lớp'));
    expect(onAsk).toHaveBeenCalledOnce();
    cleanup();
    locked('unlocked', { still: true });
    expect(screen.queryByText('Lớp vẫn đang khoá')).toBeNull();
  });
});
