// @vitest-environment jsdom
import { afterEach, beforeEach, describe, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { WaitingRoom, type WaitingRoomProps } from './WaitingRoom';

vi.mock('../livekit/useLocalMedia', () => ({ useLocalMedia: () => ({ mic: 'ok', cam: 'ok', videoTrack: null, retry: () => undefined }) }));
vi.mock('../livekit/media', () => ({ TrackVideo: () => <video /> }));

const NOW = Date.parse('2026-03-09T01:58:00Z');
beforeEach(() => vi.useFakeTimers({ now: NOW }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function lobby(startsAt: string): WaitingRoomProps {
  return {
    language: 'VI',
    header: { subjectName: 'Toán', className: '3A', startsAt },
    viewerName: 'An',
    phase: 'waiting',
    teacherPresent: false,
    teacherAway: false,
    ageBand: null,
    otherDevice: false,
    offline: false,
    error: false,
    onRetry: () => undefined,
    media: { micOn: true, camOn: true },
    onMediaChange: () => undefined,
    onLeave: async () => undefined,
    clockOf: () => '09:00',
  };
}

describe('the lobby time pill', () => {
  it('turns to "Lớp đang học" at the start time with nothing else changing', () => {
    render(<WaitingRoom {...lobby('2026-03-09T02:00:00Z')} />);
    screen.getByText('Lớp bắt đầu 09:00');
    act(() => vi.advanceTimersByTime(119_000));
    screen.getByText('Lớp bắt đầu 09:00');
    act(() => vi.advanceTimersByTime(1_000));
    screen.getByText('Lớp đang học');
  });

  it('a start far ahead re-arms its timer instead of firing early', () => {
    render(<WaitingRoom {...lobby('2026-03-12T02:00:00Z')} />);
    act(() => vi.advanceTimersByTime(2 * 24 * 60 * 60 * 1000));
    screen.getByText('Lớp bắt đầu 09:00');
    act(() => vi.advanceTimersByTime(24 * 60 * 60 * 1000 + 120_000));
    screen.getByText('Lớp đang học');
  });

  it('a start already past shows "Lớp đang học" at once', () => {
    render(<WaitingRoom {...lobby('2026-03-09T01:00:00Z')} />);
    screen.getByText('Lớp đang học');
  });
});
