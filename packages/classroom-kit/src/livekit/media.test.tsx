// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, renderHook } from '@testing-library/react';
import { Track } from 'livekit-client';
import { fakeAudioContextClass, type FakeOscillator } from './audio-fake';
import { audioCanStart, listSpeakers, playTune, RoomAudio, TrackVideo, TUNE_CLOSE_MS, useAudioUnlocked } from './media';
import { FakeTrack } from './room-fake';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function withAudio(opts: Parameters<typeof fakeAudioContextClass>[0] = {}) {
  const fake = fakeAudioContextClass(opts);
  vi.stubGlobal('AudioContext', fake.Class);
  return fake;
}

function noAudio() {
  vi.stubGlobal('AudioContext', undefined);
  vi.stubGlobal('webkitAudioContext', undefined);
}

describe('playTune', () => {
  it('plays four triangle notes 0.45 s apart, each with its own envelope, and closes the context after 2.5 s', async () => {
    vi.useFakeTimers();
    const fake = withAudio();
    expect(await playTune()).toBe(true);
    const ctx = fake.made[0]!;
    const notes = ctx.oscillators.map((o: FakeOscillator) => ({ type: o.type, hz: o.frequency.value, start: o.started, stop: o.stopped }));
    const at = (i: number) => 10.05 + i * 0.45;
    expect(notes.map((n) => [n.type, n.hz])).toEqual([
      ['triangle', 523.25],
      ['triangle', 659.25],
      ['triangle', 783.99],
      ['triangle', 1046.5],
    ]);
    notes.forEach((n, i) => {
      expect(n.start).toBeCloseTo(at(i));
      expect(n.stop).toBeCloseTo(at(i) + 0.45);
    });
    const gain = (ctx.oscillators[2]!.connected[0] as { gain: { calls: { op: string; value: number; at: number }[] } }).gain.calls;
    expect(gain.map((c) => c.op)).toEqual(['set', 'linear', 'exp']);
    expect(gain[1]!.value).toBe(0.25);
    expect(gain[1]!.at).toBeCloseTo(at(2) + 0.03);
    expect(gain[2]!.value).toBe(0.001);
    expect(gain[2]!.at).toBeCloseTo(at(2) + 0.42);

    vi.advanceTimersByTime(TUNE_CLOSE_MS - 1);
    expect(ctx.state).toBe('running');
    vi.advanceTimersByTime(1);
    expect(ctx.state).toBe('closed');
  });

  it('routes to the chosen output and resumes a suspended context', async () => {
    const fake = withAudio({ sink: true, state: 'suspended' });
    expect(await playTune('out-2')).toBe(true);
    expect(fake.made[0]).toMatchObject({ sinkId: 'out-2', state: 'running' });
  });

  it.each([
    ['resuming fails', { state: 'suspended' as const, resumeFails: true }],
    ['the output cannot be chosen', { sink: true, sinkFails: true }],
  ])('gives false and closes the context when %s', async (_name, opts) => {
    const fake = withAudio(opts);
    expect(await playTune('out-2')).toBe(false);
    expect(fake.made[0]!.state).toBe('closed');
    expect(fake.made[0]!.oscillators).toHaveLength(0);
  });

  it('gives false without audio', async () => {
    noAudio();
    expect(await playTune()).toBe(false);
  });
});

describe('audio unlock', () => {
  it.each([
    ['running', true],
    ['suspended', false],
  ] as const)('a probe context that is %s answers %s, and is closed', (state, answer) => {
    const fake = withAudio({ state });
    expect(audioCanStart()).toBe(answer);
    expect(fake.made[0]!.state).toBe('closed');
  });

  it('answers true without audio support', () => {
    noAudio();
    expect(audioCanStart()).toBe(true);
  });

  it.each(['pointerdown', 'keydown'])('after a reload, stays locked until the first %s', (gesture) => {
    withAudio({ state: 'suspended' });
    const { result } = renderHook(() => useAudioUnlocked());
    expect(result.current).toBe(false);
    act(() => void window.dispatchEvent(new Event('pointermove')));
    expect(result.current).toBe(false);
    act(() => void document.body.dispatchEvent(new Event(gesture, { bubbles: true })));
    expect(result.current).toBe(true);
  });
});

describe('listSpeakers', () => {
  const devices = [
    { kind: 'audiooutput', deviceId: 'default', label: 'Mặc định' },
    { kind: 'audiooutput', deviceId: 'spk-1', label: 'Loa máy' },
    { kind: 'audioinput', deviceId: 'mic-1', label: 'Mic' },
    { kind: 'audiooutput', deviceId: '', label: '' },
    { kind: 'audiooutput', deviceId: 'spk-2', label: 'Tai nghe' },
  ];

  it('lists the outputs with an id, without "default"', async () => {
    withAudio({ sink: true });
    vi.stubGlobal('navigator', { mediaDevices: { enumerateDevices: async () => devices } });
    expect(await listSpeakers()).toEqual([
      { deviceId: 'spk-1', label: 'Loa máy' },
      { deviceId: 'spk-2', label: 'Tai nghe' },
    ]);
  });

  it.each([
    ['outputs cannot be chosen', false, async () => devices],
    ['the list cannot be read', true, async () => Promise.reject(new Error('denied'))],
  ])('gives none when %s', async (_name, sink, enumerateDevices) => {
    withAudio({ sink });
    vi.stubGlobal('navigator', { mediaDevices: { enumerateDevices } });
    expect(await listSpeakers()).toEqual([]);
  });
});

describe('media elements', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('attaches the video once, mirrored for the own tile, and detaches on unmount', () => {
    const track = new FakeTrack(Track.Kind.Video, Track.Source.Camera);
    const { container, unmount } = render(<TrackVideo track={track} mirrored />);
    const video = container.querySelector('video')!;
    expect(track.attached.has(video)).toBe(true);
    expect(video.muted && video.autoplay && video.playsInline).toBe(true);
    expect(video.style.transform).toBe('scaleX(-1)');
    unmount();
    expect(track.attached.size).toBe(0);
  });

  it('plays remote microphones from hidden elements with captions, at a gain per owner', () => {
    const t1 = new FakeTrack(Track.Kind.Audio, Track.Source.Microphone);
    const kid = new FakeTrack(Track.Kind.Audio, Track.Source.Microphone);
    const owned = [
      { identity: 'teacher', track: t1 },
      { identity: 'kid', track: kid },
    ];
    const { container, rerender } = render(<RoomAudio owned={owned} gain={(id) => (id === 'teacher' ? 1 : 0.3)} />);
    const els = [...container.querySelectorAll('audio')];
    expect(els.map((a) => [a.hidden, a.volume, a.querySelector('track')?.kind])).toEqual([
      [true, 1, 'captions'],
      [true, 0.3, 'captions'],
    ]);
    rerender(<RoomAudio owned={owned} gain={() => 1} />);
    expect([...container.querySelectorAll('audio')].map((a) => a.volume)).toEqual([1, 1]);
    expect(t1.attached.size + kid.attached.size).toBe(2);
  });
});
