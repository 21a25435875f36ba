// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { FakeTimers } from '../stage/fake-stage';
import type { StageFrameInfo } from '../sync/flags';
import { useHeldFrame } from './DocWindow';

afterEach(cleanup);

function Probe({ k, frame, clock, out }: { k: string | null; frame: StageFrameInfo | null; clock: FakeTimers; out: { v: unknown } }) {
  out.v = useHeldFrame(k, frame, clock, clock.now);
  return null;
}

describe('useHeldFrame', () => {
  it('holds a projected file without a frame for 600 ms, then lets it go to full frame', () => {
    const clock = new FakeTimers();
    const out = { v: undefined as unknown };
    render(<Probe k="a" frame={null} clock={clock} out={out} />);
    expect(out.v).toBe('hold');
    act(() => clock.advance(599));
    expect(out.v).toBe('hold');
    act(() => clock.advance(1));
    expect(out.v).toBeNull();
  });
});
