import { describe, expect, it } from 'vitest';
import { clampSeekMs, driftAction, isStalled, mediaClock, playbackLabel, playbackPosition, retryDelayMs, seqAction, youtubeIdOf, type DriftInput } from './playback';

describe('playbackPosition', () => {
  it.each([
    ['playing from 0:30 twelve seconds ago', { state: 'PLAYING', positionMs: 30_000, atMs: 1_000, serverNowMs: 13_000, elapsedMs: 0, durationMs: 0 }, { ms: 42_000, ended: false }],
    ['paused keeps its position', { state: 'PAUSED', positionMs: 30_000, atMs: 1_000, serverNowMs: 13_000, elapsedMs: 0, durationMs: 0 }, { ms: 30_000, ended: false }],
    ['a command from the future never goes back', { state: 'PLAYING', positionMs: 5_000, atMs: 20_000, serverNowMs: 13_000, elapsedMs: 0, durationMs: 0 }, { ms: 5_000, ended: false }],
    ['no command time: the position alone', { state: 'PLAYING', positionMs: 5_000, atMs: null, serverNowMs: 13_000, elapsedMs: 0, durationMs: 0 }, { ms: 5_000, ended: false }],
    ['beyond the length ends at the length', { state: 'PAUSED', positionMs: 90_000, atMs: 0, serverNowMs: 0, elapsedMs: 0, durationMs: 60_000 }, { ms: 60_000, ended: true }],
    ['played past the end', { state: 'PLAYING', positionMs: 50_000, atMs: 0, serverNowMs: 10_000, elapsedMs: 0, durationMs: 60_000 }, { ms: 60_000, ended: true }],
    ['negative positions read 0', { state: 'PAUSED', positionMs: -5, atMs: null, serverNowMs: 0, elapsedMs: 0, durationMs: 0 }, { ms: 0, ended: false }],
  ] as const)('%s', (_, input, want) => {
    expect(playbackPosition(input)).toEqual(want);
  });
});

describe('driftAction', () => {
  const base: DriftInput = { ready: true, localState: 'PLAYING', localMs: 10_000, targetState: 'PLAYING', targetMs: 10_000 };
  it.each([
    ['not ready waits', { ready: false }, 'wait'],
    ['the class plays, this machine not', { localState: 'PAUSED' }, 'play'],
    ['the class paused, this machine plays', { targetState: 'PAUSED' }, 'pause'],
    ['0.8 s behind stays', { localMs: 9_200 }, 'stay'],
    ['exactly 1 s behind stays', { localMs: 9_000 }, 'stay'],
    ['1.2 s behind seeks', { localMs: 8_800 }, 'seek'],
    ['1.2 s ahead seeks', { localMs: 11_200 }, 'seek'],
  ] as const)('%s', (_, patch, want) => {
    expect(driftAction({ ...base, ...patch })).toBe(want);
  });
});

describe('the small rules', () => {
  it.each([
    [isStalled(true, 4_001), true],
    [isStalled(true, 4_000), false],
    [isStalled(false, 9_000), false],
    [clampSeekMs(60_000, 60_000), 59_750],
    [clampSeekMs(59_800, 60_000), 59_750],
    [clampSeekMs(59_750, 60_000), 59_750],
    [clampSeekMs(-3, 60_000), 0],
    [clampSeekMs(90_000, 0), 90_000],
    [clampSeekMs(100, 200), 0],
    [seqAction(3, 4), 'apply'],
    [seqAction(4, 4), 'drop'],
    [seqAction(5, 4), 'drop'],
    [mediaClock(0), '0:00'],
    [mediaClock(-5), '0:00'],
    [mediaClock(65_999), '1:05'],
    [mediaClock(600_000), '10:00'],
    [mediaClock(3_725_000), '1:02:05'],
    [playbackLabel(42_000, 0), '0:42'],
    [playbackLabel(42_000, 3_600_000), '0:42 / 1:00:00'],
    [[0, 1, 2, 3, 4, 9].map(retryDelayMs).join(','), '5000,10000,20000,30000,30000,30000'],
  ])('%#', (got, want) => {
    expect(got).toBe(want);
  });
});

describe('youtubeIdOf', () => {
  it.each([
    ['https://youtu.be/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=5', 'dQw4w9WgXcQ'],
    ['https://m.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://music.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/embed/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/shorts/abc_DEF-12', 'abc_DEF-12'],
    ['https://www.youtube.com/live/abcdef', 'abcdef'],
    ['https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    // The host is matched on a dot boundary: a look-alike domain is no video.
    ['https://evilyoutube.com/watch?v=dQw4w9WgXcQ', null],
    ['https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ', null],
    ['https://notyoutu.be/dQw4w9WgXcQ', null],
    ['https://www.youtube.com/channel/dQw4w9WgXcQ', null],
    ['https://www.youtube.com/watch?v=short', null],
    ['https://www.youtube.com/watch?v=has%20space1', null],
    ['https://youtu.be/', null],
    ['not an address', null],
    ['javascript://youtube.com/?v=dQw4w9WgXcQ', null],
  ])('%s', (address, want) => {
    expect(youtubeIdOf(address)).toBe(want);
  });
});
