import { describe, expect, it } from 'vitest';
import { roomSignalOf, type SignalFacts } from './room-signal';

const ok: SignalFacts = { failed: false, flaky: false, loading: false, level: 0, quality: 3 };

describe('roomSignalOf', () => {
  it.each([
    ['media failed: nothing', { failed: true }, { kind: 'none' }],
    ['video paused by the fallback', { level: 1 }, { kind: 'paused', text: 'videoPausedPill', tip: 'weakToast' }],
    ['flaky wins over the pill', { level: 2, flaky: true }, { kind: 'bars', level: 1, busy: false, text: 'netWeak' }],
    ['loading: measuring', { loading: true }, { kind: 'bars', level: 1, busy: true, text: 'measuring' }],
    ['good', {}, { kind: 'bars', level: 3, busy: false, text: 'netGood' }],
    ['fair', { quality: 2 }, { kind: 'bars', level: 2, busy: false, text: 'netMid' }],
    ['weak', { quality: 1 }, { kind: 'bars', level: 1, busy: false, text: 'netWeak' }],
    ['unknown reads good', { quality: null }, { kind: 'bars', level: 3, busy: false, text: 'netGood' }],
    ['the work board offline', { workOffline: true, quality: 1 }, { kind: 'offline', text: 'wsNoNet' }],
  ] as const)('%s', (_n, f, want) => {
    expect(roomSignalOf({ ...ok, ...f })).toEqual(want);
  });
});
