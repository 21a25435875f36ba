import { describe, expect, it, vi } from 'vitest';
import {
  blockedDevices,
  deviceFailed,
  deviceReport,
  deviceSettled,
  failedDevices,
  guardJoin,
  JOIN_WAIT_MS,
  meterBars,
  micNeedsFix,
  nextSpeaker,
  permissionKeys,
  rememberSpeaker,
  speakerKey,
  speakerRemembered,
  type CamStatus,
  type MicStatus,
} from './device-check';

describe('device results', () => {
  it.each<[MicStatus | CamStatus, boolean]>([
    ['blocked', true],
    ['none', true],
    ['busy', true],
    ['pending', true],
    ['silent', false],
    ['off', false],
    ['opening', false],
    ['checking', false],
    ['ok', false],
  ])('%s failed: %s', (s, failed) => expect(deviceFailed(s)).toBe(failed));

  it('reports each device and names the failed ones', () => {
    expect(deviceReport('pending', 'off')).toEqual({ mic: 'FAILED', camera: 'PASSED' });
    expect(failedDevices(deviceReport('ok', 'busy'))).toBe('cam');
    expect(failedDevices(deviceReport('none', 'blocked'))).toBe('both');
    expect(failedDevices(deviceReport('silent', 'ok'))).toBeNull();
    expect(blockedDevices('blocked', 'busy')).toBe('mic');
    expect(blockedDevices('blocked', 'blocked')).toBe('both');
  });

  it('needs a fix for every microphone state but ok and checking', () => {
    expect((['ok', 'checking', 'silent', 'pending', 'busy'] as MicStatus[]).map(micNeedsFix)).toEqual([false, false, true, true, true]);
  });

  it.each<[MicStatus, boolean, CamStatus, boolean]>([
    ['checking', false, 'ok', false],
    ['checking', true, 'ok', true],
    ['ok', false, 'opening', false],
    ['blocked', false, 'none', true],
  ])('settled(%s, opened %s, %s) = %s', (mic, opened, cam, settled) => expect(deviceSettled(mic, opened, cam)).toBe(settled));

  it.each([
    [0, 0],
    [0.06, 1],
    [0.2, 3],
    [0.35, 5],
    [1, 5],
    [-1, 0],
  ])('meter of %s has %s bars', (level, bars) => expect(meterBars(level)).toBe(bars));
});

describe('permissionKeys', () => {
  it.each([
    ['mic', 'macos', true, 'permApp.mic', 'permSteps.openSettings', true],
    ['both', 'macos', false, 'permApp.both', 'permSteps.macos', false],
    ['cam', 'windows', false, 'permApp.cam', 'permSteps.windows', false],
    ['cam', 'tablet', false, 'permApp.cam', 'permSteps.other', false],
    ['both', 'linux', false, 'permApp.both', 'permSteps.linux', false],
    ['mic', 'browser', true, 'permBrowser.mic', 'permSteps.browser', false],
    ['both', 'safari', false, 'permBrowser.both', 'permSteps.safari', false],
  ] as const)('%s on %s (settings %s)', (which, shell, open, title, text, openSettings) => {
    expect(permissionKeys(which, shell, open)).toEqual({ title, text, openSettings });
  });
});

describe('guardJoin', () => {
  it('fails once when the attempt throws, and not at the timeout after it', async () => {
    vi.useFakeTimers();
    const onFail = vi.fn();
    await expect(guardJoin(() => Promise.reject(new Error('x')), onFail)).resolves.toBe(false);
    vi.advanceTimersByTime(JOIN_WAIT_MS * 2);
    expect(onFail).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });

  it('fails at the wait and reports a late answer as not in time', async () => {
    vi.useFakeTimers();
    const onFail = vi.fn();
    let answer!: () => void;
    const done = guardJoin(() => new Promise<void>((r) => (answer = r)), onFail);
    vi.advanceTimersByTime(JOIN_WAIT_MS - 1);
    expect(onFail).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onFail).toHaveBeenCalledTimes(1);
    answer();
    await expect(done).resolves.toBe(false);
    expect(onFail).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });

  it('is in time when the attempt ends first', async () => {
    const onFail = vi.fn();
    await expect(guardJoin(() => Promise.resolve(), onFail, 1000)).resolves.toBe(true);
    expect(onFail).not.toHaveBeenCalled();
  });
});

describe('speaker memory', () => {
  const store = () => {
    const m = new Map<string, string>();
    return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v), removeItem: (k: string) => void m.delete(k), m };
  };

  it('remembers per output, and forgets on a no', () => {
    const s = store();
    rememberSpeaker('spk-2', true, s);
    expect(speakerRemembered('spk-2', s)).toBe(true);
    expect(speakerRemembered(null, s)).toBe(false);
    expect(s.m.get(speakerKey(null))).toBeUndefined();
    expect(speakerKey('')).toBe('moravine.edu.spkOk:default');
    rememberSpeaker('spk-2', false, s);
    expect(speakerRemembered('spk-2', s)).toBe(false);
  });

  it('takes broken storage as not remembered', () => {
    const broken = { getItem: () => { throw new Error('no'); }, setItem: () => { throw new Error('no'); }, removeItem: () => {} };
    expect(() => rememberSpeaker('a', true, broken)).not.toThrow();
    expect(speakerRemembered('a', broken)).toBe(false);
  });

  it('cycles through the outputs', () => {
    expect(nextSpeaker(['default', 'b', 'c'], 'c')).toBe('default');
    expect(nextSpeaker(['default', 'b'], null)).toBe('b');
    expect(nextSpeaker([], 'x')).toBeNull();
  });
});
