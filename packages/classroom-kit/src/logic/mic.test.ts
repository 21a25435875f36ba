import { describe, expect, it } from 'vitest';
import { canEnableMic, endsTurn, micOnLately, reactToMic, type MicApplied, type MyMic } from './mic';

const at = (version: number, state: MyMic): MicApplied => ({ version, state });

describe('reactToMic, by version', () => {
  it.each<[string, MicApplied | null, MicApplied, boolean, string]>([
    ['a lower version is ignored', at(5, 'LOCKED'), at(4, 'FOLLOW_POLICY'), true, 'ignore'],
    ['the same version and state are ignored', at(5, 'LOCKED'), at(5, 'LOCKED'), true, 'ignore'],
    ['the same FOLLOW_POLICY re-read is ignored', at(5, 'FOLLOW_POLICY'), at(5, 'FOLLOW_POLICY'), true, 'ignore'],
    ['the first read, following the class, applies silently', null, at(3, 'FOLLOW_POLICY'), true, 'apply'],
    ['the first read locked mutes and acknowledges', null, at(3, 'LOCKED'), true, 'apply mute LOCKED_ACK'],
    ['the first read denied tells nothing', null, at(3, 'DENIED'), false, 'apply LOCKED_ACK'],
    ['locking mutes a mic that is on', at(1, 'FOLLOW_POLICY'), at(2, 'LOCKED'), true, 'apply mute LOCKED_ACK'],
    ['locking a mic that is off only acknowledges', at(1, 'FOLLOW_POLICY'), at(2, 'LOCKED'), false, 'apply LOCKED_ACK'],
    ['denying this student', at(1, 'FOLLOW_POLICY'), at(1, 'DENIED'), true, 'apply mute LOCKED_ACK denied'],
    ['allowing this student', at(2, 'LOCKED'), at(2, 'ALLOWED'), false, 'apply allowed'],
    ['allowed on the first read tells nothing', null, at(2, 'ALLOWED'), false, 'apply'],
    ['unlocking the class', at(2, 'LOCKED'), at(3, 'FOLLOW_POLICY'), false, 'apply unlocked'],
    ['unlocking this student', at(2, 'DENIED'), at(2, 'FOLLOW_POLICY'), false, 'apply unlockedMine'],
    ['mute once at a higher version, mic on', at(2, 'FOLLOW_POLICY'), at(3, 'FOLLOW_POLICY'), true, 'apply mute MUTED_BY_TEACHER mutedOnce'],
    ['mute once at a higher version, mic off', at(2, 'FOLLOW_POLICY'), at(3, 'FOLLOW_POLICY'), false, 'apply MUTED_BY_TEACHER'],
    ['allowed back to the class rule at the same version', at(2, 'ALLOWED'), at(2, 'FOLLOW_POLICY'), true, 'apply'],
  ])('%s', (_n, applied, incoming, on, want) => {
    const r = reactToMic(applied, incoming, on);
    const got = r.apply ? ['apply', r.mute && 'mute', r.report, r.notice].filter(Boolean).join(' ') : 'ignore';
    expect(got).toBe(want);
  });
});

describe('the mic rules around it', () => {
  it.each<[MyMic, boolean]>([
    ['FOLLOW_POLICY', true],
    ['ALLOWED', true],
    ['LOCKED', false],
    ['DENIED', false],
  ])('%s may be turned on: %s', (m, can) => expect(canEnableMic(m)).toBe(can));

  it.each<[boolean, number | null, number, boolean]>([
    [true, null, 0, true],
    [false, null, 0, false],
    [false, 10_000, 12_999, true],
    [false, 10_000, 13_000, false],
  ])('on %s, off at %s, now %s: on lately %s', (on, offAt, now, lately) => expect(micOnLately(on, offAt, now)).toBe(lately));

  it.each<[MyMic | null, MyMic, boolean, number | null, boolean]>([
    ['ALLOWED', 'FOLLOW_POLICY', true, null, true],
    ['ALLOWED', 'LOCKED', false, 8_000, true],
    ['ALLOWED', 'LOCKED', false, 7_000, false],
    ['ALLOWED', 'DENIED', true, null, false],
    ['LOCKED', 'FOLLOW_POLICY', true, null, false],
  ])('%s → %s, turn open %s, ended at %s, now 10 s: belongs to the turn %s', (from, to, open, endedAt, belongs) =>
    expect(endsTurn(from, to, open, endedAt, 10_000)).toBe(belongs),
  );
});
