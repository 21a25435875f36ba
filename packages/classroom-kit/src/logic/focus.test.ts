import { describe, expect, it } from 'vitest';
import {
  asksForFullscreen,
  focusToastOf,
  focusViewOf,
  initialLinkWatch,
  msUntilOfflineUnlock,
  nextLinkWatch,
  sameFocusReport,
  type LinkWatch,
  type StudentFocus,
} from './focus';

describe('nextLinkWatch', () => {
  const down = (since: number, unlocked = false): LinkWatch => ({ downSince: since, unlocked });
  const cases: [string, LinkWatch, boolean, number, LinkWatch][] = [
    ['healthy from initial', initialLinkWatch, true, 5, initialLinkWatch],
    ['healthy after a drop', down(100), true, 200, initialLinkWatch],
    ['healthy after the unlock', down(100, true), true, 90_000, initialLinkWatch],
    ['first unhealthy tick starts the count', initialLinkWatch, false, 1_000, down(1_000)],
    ['still down, under a minute', down(1_000), false, 60_999, down(1_000)],
    ['down a full minute', down(1_000), false, 61_000, down(1_000, true)],
    ['stays unlocked', down(1_000, true), false, 1_500, down(1_000, true)],
  ];
  for (const [name, watch, healthy, now, want] of cases) {
    it(name, () => expect(nextLinkWatch(watch, healthy, now)).toEqual(want));
  }

  it('returns the very same initial object when already initial', () => {
    expect(nextLinkWatch(initialLinkWatch, true, 1)).toBe(initialLinkWatch);
  });
});

describe('msUntilOfflineUnlock', () => {
  const cases: [LinkWatch, number, number | null][] = [
    [initialLinkWatch, 10, null],
    [{ downSince: 1_000, unlocked: true }, 2_000, null],
    [{ downSince: 1_000, unlocked: false }, 1_000, 60_000],
    [{ downSince: 1_000, unlocked: false }, 31_000, 30_000],
    [{ downSince: 1_000, unlocked: false }, 99_000, 0],
  ];
  for (const [watch, now, want] of cases) {
    it(`${JSON.stringify(watch)} at ${now} → ${want}`, () => expect(msUntilOfflineUnlock(watch, now)).toBe(want));
  }
});

describe('focusViewOf', () => {
  const on = { sessionId: 's', focusOn: true, captureBlock: false };
  const off = { ...on, focusOn: false };
  const cases: [string, Parameters<typeof focusViewOf>[0], ReturnType<typeof focusViewOf>][] = [
    ['no room', { room: null, locked: false, failed: false, offlineAt: null }, { focus: 'off', locked: false, failed: false }],
    ['focus off, still locked', { room: off, locked: true, failed: false, offlineAt: null }, { focus: 'off', locked: true, failed: false }],
    ['locking', { room: on, locked: false, failed: false, offlineAt: null }, { focus: 'locking', locked: false, failed: false }],
    ['locked', { room: on, locked: true, failed: false, offlineAt: null }, { focus: 'on', locked: true, failed: false }],
    ['failed', { room: on, locked: false, failed: true, offlineAt: null }, { focus: 'on', locked: false, failed: true }],
    ['failed shows only with focus on', { room: off, locked: false, failed: true, offlineAt: null }, { focus: 'off', locked: false, failed: false }],
    ['unlocked offline', { room: on, locked: false, failed: false, offlineAt: 5 }, { focus: 'unlockedOffline', locked: false, failed: false }],
  ];
  for (const [name, state, want] of cases) it(name, () => expect(focusViewOf(state)).toEqual(want));
});

describe('focusToastOf', () => {
  const cases: [StudentFocus, StudentFocus, string | null][] = [
    ['off', 'locking', 'onToast'],
    ['off', 'on', 'onToast'],
    ['locking', 'on', null],
    ['on', 'off', 'offToast'],
    ['unlockedOffline', 'off', 'offToast'],
    ['on', 'unlockedOffline', null],
    ['off', 'unlockedOffline', null],
    ['off', 'off', null],
  ];
  for (const [a, b, want] of cases) it(`${a} → ${b}`, () => expect(focusToastOf(a, b)).toBe(want));
});

describe('asksForFullscreen', () => {
  const cases: [StudentFocus, boolean, boolean][] = [
    ['on', false, true],
    ['locking', false, true],
    ['on', true, false],
    ['off', false, false],
    ['unlockedOffline', false, false],
  ];
  for (const [focus, full, want] of cases) it(`${focus}, full screen ${full}: ${want}`, () => expect(asksForFullscreen(focus, full)).toBe(want));
});

it('reports compare absent and null alike', () => {
  expect(sameFocusReport({ state: 'LOCKED' }, { state: 'LOCKED', event: null, reason: null, occurredAt: null })).toBe(true);
  expect(sameFocusReport({ state: 'LOCKED' }, { state: 'LOCKED', occurredAt: '2026-01-01T00:00:00.000Z' })).toBe(false);
});
