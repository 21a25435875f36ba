// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useMicCommands, type MicCommands } from './use-mic-commands';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100_000);
});
afterEach(() => vi.useRealTimers());

interface Facts {
  myMic: string | null;
  version: number;
  mutedAt: number | null;
  micOn: boolean;
  micFailing: boolean;
  turnOpen: boolean;
  turnEndedAt: number | null;
}
type Step = Partial<Facts> | { wait: number };

/** The hook over a run of facts; what it told, reported and asked of the mic, and its last answer. */
async function run(first: Partial<Facts>, steps: Step[]): Promise<{ did: string[]; last: MicCommands }> {
  const did: string[] = [];
  let facts: Facts = { myMic: 'FOLLOW_POLICY', version: 1, mutedAt: null, micOn: false, micFailing: false, turnOpen: false, turnEndedAt: null, ...first };
  const h = renderHook(
    (f: Facts) =>
      useMicCommands({
        mic: { myMic: f.myMic, micPolicyVersion: f.version, mutedAt: f.mutedAt, onReport: (kind, v) => did.push(`report ${kind}@${v}`) },
        micOn: f.micOn,
        micFailing: f.micFailing,
        turnOpen: f.turnOpen,
        turnEndedAt: f.turnEndedAt,
        boardCallAt: null,
        tell: (key) => did.push(`tell ${key}`),
        setMicWish: (on) => did.push(`wish ${on ? 'on' : 'off'}`),
      }),
    { initialProps: facts },
  );
  for (const s of steps) {
    if ('wait' in s) await act(() => vi.advanceTimersByTimeAsync(s.wait));
    else act(() => h.rerender((facts = { ...facts, ...s })));
  }
  return { did, last: h.result.current };
}

describe('the teacher’s mic commands on this device', () => {
  it.each<[string, Partial<Facts>, Step[], string[]]>([
    ['the class muted once with the mic on', { micOn: true }, [{ version: 2 }], ['wish off', 'report MUTED_BY_TEACHER@2', 'tell micMutedOnce']],
    ['the class muted once just after the server cut the track', { micOn: true }, [{ micOn: false }, { wait: 2_000 }, { version: 2 }], ['wish off', 'report MUTED_BY_TEACHER@2', 'tell micMutedOnce']],
    ['the class muted once with the mic long off', { micOn: true }, [{ micOn: false }, { wait: 3_000 }, { version: 2 }], ['report MUTED_BY_TEACHER@2']],
    ['an older read after a lock changes nothing', {}, [{ myMic: 'LOCKED', version: 3 }, { myMic: 'FOLLOW_POLICY', version: 2 }], ['report LOCKED_ACK@3']],
    ['the same read again changes nothing', {}, [{ myMic: 'LOCKED', version: 3 }, { micOn: true }, { myMic: 'LOCKED', version: 3 }], ['report LOCKED_ACK@3']],
    ['a read without the mic changes nothing', {}, [{ myMic: null, version: 9 }], []],
    ['unlocked', { myMic: 'LOCKED' }, [{ myMic: 'FOLLOW_POLICY', version: 2 }], ['report LOCKED_ACK@1', 'tell micUnlockedToast']],
    ['the turn ended 0.5 s after the invitation while the class is locked', { myMic: 'ALLOWED' }, [{ turnEndedAt: 100_500 }, { wait: 500 }, { myMic: 'LOCKED', version: 2 }], ['report LOCKED_ACK@2']],
    ['muted alone with the mic on', { micOn: true }, [{ mutedAt: 100_000 }], ['wish off', 'tell micMutedMine']],
    ['muted alone with the mic off', {}, [{ mutedAt: 100_000 }], []],
  ])('%s', async (_n, first, steps, did) => expect((await run(first, steps)).did).toEqual(did));

  it.each<[string, Step[], boolean]>([
    ['allowed: the bubble after its settle', [{ myMic: 'ALLOWED' }, { wait: 800 }], true],
    ['allowed: not before the settle', [{ myMic: 'ALLOWED' }, { wait: 799 }], false],
    ['allowed during a turn: no bubble', [{ turnOpen: true }, { myMic: 'ALLOWED' }, { wait: 800 }], false],
    ['allowed: the bubble ends after its time', [{ myMic: 'ALLOWED' }, { wait: 800 }, { wait: 6_000 }], false],
    ['allowed: a mic failure takes the bubble away', [{ myMic: 'ALLOWED' }, { wait: 800 }, { micFailing: true }], false],
  ])('%s', async (_n, steps, tip) => expect((await run({}, steps)).last.allowedTip).toBe(tip));

  it('a lock that ends a turn keeps the lock bubble quiet; a lock of its own does not', async () => {
    expect((await run({ myMic: 'ALLOWED', turnOpen: true }, [{ myMic: 'LOCKED', version: 2 }])).last).toMatchObject({ state: 'LOCKED', quietLock: true });
    expect((await run({}, [{ myMic: 'LOCKED', version: 2 }])).last).toMatchObject({ state: 'LOCKED', quietLock: false });
  });
});
