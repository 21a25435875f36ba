import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  lossLevel,
  mediaPermission,
  mediaProblemOf,
  nextMicStatus,
  probeLevel,
  qualityLevel,
  roomMediaProblemOf,
  rttLevel,
  stalledMediaProblem,
  type MicStatus,
} from './device-check';

const named = (name: string) => Object.assign(new Error('x'), { name });

describe('device errors', () => {
  it.each([
    ['NotAllowedError', 'blocked'],
    ['SecurityError', 'blocked'],
    ['PermissionDeniedError', 'blocked'],
    ['NotFoundError', 'none'],
    ['OverconstrainedError', 'none'],
    ['DevicesNotFoundError', 'none'],
    ['NotReadableError', 'busy'],
    ['AbortError', 'busy'],
  ])('%s gives %s', (name, problem) => {
    expect(mediaProblemOf(named(name))).toBe(problem);
    expect(mediaProblemOf(new DOMException('x', name))).toBe(problem);
  });

  it('treats anything that is not a named error as busy', () => {
    for (const e of [null, undefined, 'NotAllowedError', 42, {}]) expect(mediaProblemOf(e)).toBe('busy');
  });

  it('in the room, blames the network for a media-server error with a numeric code only', () => {
    expect(roomMediaProblemOf(Object.assign(new Error('could not publish'), { code: 13 }))).toBe('network');
    // DOM exceptions carry a numeric code too: they are device errors.
    expect(roomMediaProblemOf(new DOMException('denied', 'NotAllowedError'))).toBe('blocked');
    expect(roomMediaProblemOf(Object.assign(named('NotFoundError'), { code: 'E1' }))).toBe('none');
  });

  it.each([
    ['denied', false, 'blocked'],
    ['prompt', true, 'blocked'],
    ['granted', false, 'network'],
    [null, true, 'network'],
    [null, false, 'blocked'],
  ] as const)('a stalled switch-on with permission %s and a local track %s gives %s', (permission, track, problem) => {
    expect(stalledMediaProblem(permission, track)).toBe(problem);
  });
});

describe('mediaPermission', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('reads the state, and gives null when the interface is missing or fails', async () => {
    vi.stubGlobal('navigator', { permissions: { query: async () => ({ state: 'denied' }) } });
    expect(await mediaPermission('camera')).toBe('denied');
    vi.stubGlobal('navigator', { permissions: { query: async () => Promise.reject(new TypeError('no such name')) } });
    expect(await mediaPermission('microphone')).toBeNull();
    vi.stubGlobal('navigator', {});
    expect(await mediaPermission('microphone')).toBeNull();
  });
});

describe('nextMicStatus', () => {
  it.each<[MicStatus, number, number, MicStatus]>([
    ['checking', 0.06, 0, 'ok'],
    ['checking', 0.059, 5_999, 'checking'],
    ['checking', 0.01, 6_000, 'silent'],
    ['silent', 0.2, 9_000, 'ok'],
    ['silent', 0, 9_000, 'silent'],
    ['ok', 0, 60_000, 'ok'],
    ['pending', 0, 60_000, 'pending'],
    ['blocked', 0.9, 0, 'blocked'],
    ['none', 0.9, 0, 'none'],
    ['busy', 0.9, 0, 'busy'],
  ])('%s with level %s after %s ms gives %s', (prev, level, ms, next) => {
    expect(nextMicStatus(prev, level, ms)).toBe(next);
  });
});

describe('network levels', () => {
  it('maps the media server’s quality', () => {
    expect(['excellent', 'good', 'poor', 'lost', 'unknown', undefined].map(qualityLevel)).toEqual([3, 2, 1, 1, null, null]);
  });

  it.each([
    [0, 0, null],
    [2, 98, 3],
    [3, 97, 2],
    [8, 92, 2],
    [9, 91, 1],
    [-5, 100, 3],
    [5, -1, 1],
  ])('loss %s of %s received gives %s', (lost, received, level) => {
    expect(lossLevel(lost, received)).toBe(level);
  });

  it('grades round trips', () => {
    expect([0, 249, 250, 599, 600].map(rttLevel)).toEqual([3, 3, 2, 2, 1]);
  });

  it.each([
    [{ lost: 5, sent: 100, rttMs: 300 }, 2],
    [{ lost: 10, sent: 100, rttMs: 300 }, 1],
    [{ lost: 0, sent: 100, rttMs: 700 }, 1],
    [{ lost: 0, sent: 100 }, 3],
    [{ lost: 0, sent: 0, rttMs: 400 }, 2],
    [{ lost: 0, sent: 0, rttMs: null }, null],
    // Retransmissions counted as loss can exceed what was sent.
    [{ lost: 150, sent: 100, rttMs: 10 }, 1],
  ])('probeLevel(%j) gives %s', (stats, level) => {
    expect(probeLevel(stats)).toBe(level);
  });
});
