// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSpeakingReport } from './speak';

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => vi.useRealTimers());

type Step = { speaking: boolean } | { wait: number } | 'close';

/** The reports sent, as "t=<ms> <value>". */
async function run(steps: Step[]): Promise<string[]> {
  const out: string[] = [];
  const h = renderHook((p: { speaking: boolean }) => useSpeakingReport(p.speaking, (v) => void out.push(`t=${Date.now()} ${v}`)), { initialProps: { speaking: false } });
  for (const s of steps) {
    if (s === 'close') h.unmount();
    else if ('wait' in s) await act(() => vi.advanceTimersByTimeAsync(s.wait));
    else h.rerender(s);
  }
  await act(() => vi.advanceTimersByTimeAsync(0));
  return out;
}

describe('the group room’s speaking report', () => {
  it.each<[string, Step[], string[]]>([
    ['a change that holds is sent once', [{ speaking: true }, { wait: 300 }], ['t=300 true']],
    ['a blip shorter than the hold is not sent', [{ speaking: true }, { wait: 299 }, { speaking: false }, { wait: 1_000 }], []],
    ['speaking is sent again while it lasts', [{ speaking: true }, { wait: 4_300 }], ['t=300 true', 't=2000 true', 't=4000 true']],
    ['stopping is sent after the hold', [{ speaking: true }, { wait: 300 }, { speaking: false }, { wait: 300 }], ['t=300 true', 't=600 false']],
    ['a room closing while speaking says it stopped', [{ speaking: true }, { wait: 300 }, 'close'], ['t=300 true', 't=300 false']],
    ['a room closing silent sends nothing', [{ wait: 500 }, 'close'], []],
  ])('%s', async (_n, steps, sent) => expect(await run(steps)).toEqual(sent));
});
