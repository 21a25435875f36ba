import { describe, expect, it } from 'vitest';
import { durationViewOf, mediaDisplay, type DisplayInput } from './display';
import type { MediaState } from './follower';

const media = (o: Partial<MediaState> = {}, snap: Partial<MediaState['snap']> = {}): MediaState => ({
  snap: { ready: true, playing: true, timeMs: 5_000, durationMs: 60_000, key: 'mat-1', ...snap },
  failed: false,
  broken: false,
  attempt: 0,
  badLink: false,
  ...o,
});

const base: DisplayInput = { kind: 'audio', materialId: 'mat-1', commandState: 'PLAYING', commandMs: 0, targetMs: 5_000, ended: false, serverDurationMs: 60_000, media: media() };

describe('what the player shows', () => {
  it.each([
    ['playing along', {}, { paused: false, pause: null, loading: null, error: false, tap: false, positionMs: 5_000 }],
    ['waiting for the first press', { commandState: 'UNSPECIFIED' }, { paused: true, pause: 'waiting' }],
    ['paused by the teacher', { commandState: 'PAUSED', commandMs: 3_000 }, { paused: true, pause: 'paused' }],
    ['a command beyond the end', { commandState: 'PAUSED', commandMs: 90_000, ended: true, targetMs: 60_000 }, { pause: 'finished', positionMs: 60_000 }],
    ['loading the audio', { media: media({}, { ready: false, playing: false, timeMs: 0 }), targetMs: 7_000 }, { loading: 'audio', positionMs: 7_000, error: false }],
    ['loading the video', { kind: 'youtube', media: media({}, { ready: false, playing: false }) }, { loading: 'video' }],
    ['refused by the machine', { media: media({ failed: true }, { playing: false }) }, { tap: true, error: false }],
    ['refused, but it plays now', { media: media({ failed: true }) }, { tap: false, error: false }],
    ['broken', { media: media({ broken: true }, { ready: false, playing: false }) }, { error: true, tap: false, loading: null }],
    ['broken while paused shows no error', { commandState: 'PAUSED', media: media({ broken: true }, { ready: false, playing: false }) }, { error: false }],
    ['after a rebuild, not ready yet', { media: media({ attempt: 1 }, { ready: false, playing: false }) }, { error: true, loading: null }],
    ['a bad video link', { kind: 'youtube', media: media({ badLink: true }, { ready: false, playing: false }) }, { error: true, loading: null }],
    ['a web page never shows the pause overlay nor a tap', { kind: 'web', commandState: 'PAUSED', media: media({ failed: true }, { playing: false }) }, { pause: null, tap: false }],
    ['a web page loading', { kind: 'web', pageLoading: true }, { loading: 'page' }],
    // The player is reused across tabs: the previous item's time never shows.
    ['a snapshot of another item', { media: media({}, { key: 'mat-0', timeMs: 50_000 }), targetMs: 1_000 }, { positionMs: 1_000, loading: 'audio' }],
  ] as const)('%s', (_, patch, want) => {
    expect(mediaDisplay({ ...base, ...patch } as DisplayInput)).toMatchObject(want);
  });

  it.each([
    ['the server length when it agrees', 'audio', { durationMs: 60_500 }, 60_000, 60_000],
    ['the player length when the server is off by more than a second', 'audio', { durationMs: 62_000 }, 60_000, 62_000],
    ['the player length when the server has none', 'audio', { durationMs: 62_000 }, 0, 62_000],
    ['a playing video may show an advertisement: the server wins', 'youtube', { durationMs: 15_000, playing: true }, 60_000, 60_000],
    ['a paused video: its own length', 'youtube', { durationMs: 15_000, playing: false }, 60_000, 15_000],
    ['not ready: the server length', 'audio', { durationMs: 62_000, ready: false }, 60_000, 60_000],
  ] as const)('length: %s', (_, kind, snap, server, want) => {
    expect(durationViewOf(kind, { ...media().snap, ...snap }, server)).toBe(want);
  });
});
