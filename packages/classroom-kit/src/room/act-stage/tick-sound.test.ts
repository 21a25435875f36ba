import { describe, expect, it, vi } from 'vitest';
import { noiseBurst, playTick, tickFrequency } from './tick-sound';

describe('the tick', () => {
  it('alternates its pitch between odd and even seconds', () => {
    expect([5, 4, 3, 2, 1].map(tickFrequency)).toEqual([4_200, 3_000, 4_200, 3_000, 4_200]);
  });

  it('decays linearly from random noise to silence', () => {
    const b = noiseBurst(4, (a) => a.fill(0xffffffff));
    expect([...b]).toEqual([1, 0.75, 0.5, 0.25]);
    expect(noiseBurst(20_000).every((v) => v >= -1 && v <= 1)).toBe(true);
  });

  it('shapes a 30 ms burst through the band-pass filter and stops it at 35 ms', () => {
    const param = () => ({ value: 0, setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn() });
    const gain = { gain: param(), connect: vi.fn() };
    const filter = { type: '', frequency: param(), Q: param(), connect: vi.fn() };
    const src = { buffer: null as unknown, connect: vi.fn(), start: vi.fn(), stop: vi.fn() };
    const data = new Float32Array(1_440);
    const ctx = {
      sampleRate: 48_000, currentTime: 2, destination: {},
      createBuffer: vi.fn(() => ({ getChannelData: () => data })),
      createBufferSource: () => src, createBiquadFilter: () => filter, createGain: () => gain,
    };
    playTick(ctx as never, 4);
    expect(ctx.createBuffer).toHaveBeenCalledWith(1, 1_440, 48_000);
    expect([filter.type, filter.frequency.value, filter.Q.value]).toEqual(['bandpass', 3_000, 6]);
    expect(gain.gain.setValueAtTime).toHaveBeenCalledWith(0.0001, 2);
    expect(gain.gain.exponentialRampToValueAtTime.mock.calls).toEqual([[0.35, 2.002], [0.0001, 2.03]]);
    expect(src.start).toHaveBeenCalledWith(2);
    expect(src.stop).toHaveBeenCalledWith(2.035);
  });

  it('plays nothing and throws nothing when audio is blocked', () => {
    const ctx = { sampleRate: 48_000, currentTime: 0, createBuffer: () => { throw new Error('blocked'); } };
    expect(() => playTick(ctx as never, 3)).not.toThrow();
  });
});
