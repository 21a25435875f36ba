// @vitest-environment jsdom
import { StrictMode, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { LocalMediaSession } from './local-media-session';
import { levelMeter, listMics } from './local-media-tracks';
import { fakeAudioContextClass } from './audio-fake';
import { useLocalMedia, type LocalMediaOptions } from './useLocalMedia';
import { fakeDevices } from './local-media-fake';

const MIC_A = { deviceId: 'mic-a', label: 'Mic máy', groupId: 'g-a' };
const MIC_B = { deviceId: 'mic-b', label: 'Tai nghe', groupId: 'g-b' };

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

// Lets the settled promises of the fakes run.
const flush = () => act(async () => {});

function start(mics = [MIC_A], wish = { micOn: true, camOn: true, measure: true }, choices = {}) {
  const fake = fakeDevices(mics);
  const session = new LocalMediaSession(fake.devices, choices);
  session.update(wish);
  return { ...fake, session, get: () => session.getState() };
}

describe('local preview: opening', () => {
  it('opens both devices, finds the microphone in use and names it only when there are several', async () => {
    const s = start([MIC_A, MIC_B]);
    expect(s.get()).toMatchObject({ mic: 'checking', cam: 'opening', micOpened: false });
    // The track reports only its group: the active one is found by it.
    s.micOpens[0]!.open({ groupId: 'g-b' });
    s.camOpens[0]!.open({ deviceId: 'cam-real' });
    await flush();
    expect(s.get()).toMatchObject({ micOpened: true, cam: 'ok', currentMicId: 'mic-b', micLabel: 'Tai nghe', hasOtherMic: true, camDeviceId: 'cam-real' });
    expect(s.get().videoTrack).not.toBeNull();
  });

  it('hides the name and the choice with one microphone, or when the list cannot be read', async () => {
    const one = start([MIC_A]);
    one.micOpens[0]!.open();
    await flush();
    expect(one.get()).toMatchObject({ currentMicId: 'mic-a', micLabel: null, hasOtherMic: false });

    const unread = start([MIC_A, MIC_B]);
    unread.state.listFails = true;
    unread.micOpens[0]!.open();
    await flush();
    expect(unread.get()).toMatchObject({ mics: [], hasOtherMic: false, micOpened: true });
  });

  it.each([
    ['NotAllowedError', 'blocked'],
    ['NotFoundError', 'none'],
    ['NotReadableError', 'busy'],
  ])('maps an opening error %s to %s', async (name, problem) => {
    const s = start();
    s.micOpens[0]!.fail(new DOMException('x', name));
    s.camOpens[0]!.fail(new DOMException('x', name));
    await flush();
    expect(s.get()).toMatchObject({ mic: problem, cam: problem });
  });

  it('shows pending after 15 s without an outcome, until the device settles', async () => {
    const s = start();
    await act(async () => void vi.advanceTimersByTime(14_999));
    expect(s.get()).toMatchObject({ mic: 'checking', cam: 'opening' });
    await act(async () => void vi.advanceTimersByTime(1));
    expect(s.get()).toMatchObject({ mic: 'pending', cam: 'pending' });
    s.micOpens[0]!.open();
    s.camOpens[0]!.fail(new DOMException('x', 'NotAllowedError'));
    await flush();
    expect(s.get()).toMatchObject({ mic: 'checking', micOpened: true, cam: 'blocked' });
  });
});

describe('local preview: turning devices off and on', () => {
  it('mutes the microphone while off and unmutes it, without opening it again', async () => {
    const s = start();
    const track = s.micOpens[0]!.open();
    await flush();
    s.session.update({ micOn: false, camOn: true });
    expect(track).toMatchObject({ isMuted: true, stopped: false });
    expect(s.get().level).toBe(0);
    s.session.update({ micOn: true, camOn: true });
    expect(track.isMuted).toBe(false);
    expect(s.micOpens).toHaveLength(1);
  });

  it('stops the camera track when turned off and opens a new one when on again', async () => {
    const s = start();
    const first = s.camOpens[0]!.open();
    await flush();
    s.session.update({ micOn: true, camOn: false });
    expect(first.stopped).toBe(true);
    expect(s.get()).toMatchObject({ cam: 'off', videoTrack: null });
    s.session.update({ micOn: true, camOn: true });
    expect(s.get().cam).toBe('opening');
    const second = s.camOpens[1]!.open();
    await flush();
    expect(s.get().videoTrack).toBe(second);
  });

  it('stops a camera that arrives after it was turned off', async () => {
    const s = start();
    s.session.update({ micOn: true, camOn: false });
    const late = s.camOpens[0]!.open();
    await flush();
    expect(late.stopped).toBe(true);
    expect(s.get()).toMatchObject({ cam: 'off', videoTrack: null });
  });

  it('keeps a microphone that opens while turned off, muted', async () => {
    const s = start();
    s.session.update({ micOn: false, camOn: true });
    const track = s.micOpens[0]!.open();
    await flush();
    expect(track).toMatchObject({ isMuted: true, stopped: false });
  });
});

describe('local preview: attempts and microphone choice', () => {
  it('ignores and stops a result of an older attempt', async () => {
    const s = start();
    s.session.retry();
    const stale = s.micOpens[0]!.open();
    s.micOpens[1]!.fail(new DOMException('x', 'NotReadableError'));
    await flush();
    expect(stale.stopped).toBe(true);
    expect(s.get()).toMatchObject({ mic: 'busy', micOpened: false });
    expect(s.camOpens).toHaveLength(2);
  });

  it('shows a microphone plugged in after opening on the next attempt; nextMic with one only retries', async () => {
    const s = start([MIC_A]);
    s.micOpens[0]!.open();
    await flush();
    s.state.mics = [MIC_A, MIC_B];
    expect(s.get().mics).toHaveLength(1);
    s.session.nextMic();
    expect(s.micOpens[1]!.deviceId).toBeUndefined();
    s.micOpens[1]!.open();
    await flush();
    expect(s.get().mics.map((m) => m.deviceId)).toEqual(['mic-a', 'mic-b']);
  });

  it('nextMic moves to the next microphone, cyclically, and the camera stays as it is', async () => {
    const s = start([MIC_A, MIC_B]);
    const first = s.micOpens[0]!.open({ deviceId: 'mic-b' });
    s.camOpens[0]!.open();
    await flush();
    s.session.nextMic();
    expect(first.stopped).toBe(true);
    expect(s.micOpens[1]!.deviceId).toBe('mic-a');
    expect(s.get()).toMatchObject({ mic: 'checking', micDeviceId: 'mic-a', cam: 'ok' });
    expect(s.camOpens).toHaveLength(1);
  });

  it('chooseMic with the microphone in use tests it again, with another switches to it', async () => {
    const s = start([MIC_A, MIC_B]);
    s.micOpens[0]!.open({ deviceId: 'mic-a' });
    await flush();
    s.session.chooseMic('mic-a');
    expect(s.micOpens.map((o) => o.deviceId)).toEqual([undefined, undefined]);
    s.session.chooseMic('mic-b');
    expect(s.micOpens.map((o) => o.deviceId)).toEqual([undefined, undefined, 'mic-b']);
  });
});

describe('local preview: level and microphone status', () => {
  async function listening() {
    const s = start([MIC_A]);
    s.micOpens[0]!.open();
    await flush();
    return s;
  }

  it('samples ten times a second: silent after 6 s without a voice, ok once a voice comes', async () => {
    const s = await listening();
    const meter = s.meters[0]!;
    meter.level = 0.02;
    await act(async () => void vi.advanceTimersByTime(100));
    expect(s.get()).toMatchObject({ mic: 'checking', level: 0.02 });
    await act(async () => void vi.advanceTimersByTime(5_900));
    expect(s.get().mic).toBe('silent');
    meter.level = 0.3;
    await act(async () => void vi.advanceTimersByTime(100));
    expect(s.get()).toMatchObject({ mic: 'ok', level: 0.3 });
  });

  it('does not measure with measuring off, and closes the meter when the microphone turns off', async () => {
    const quiet = start([MIC_A], { micOn: true, camOn: false, measure: false });
    quiet.micOpens[0]!.open();
    await flush();
    expect(quiet.meters).toHaveLength(0);
    await act(async () => void vi.advanceTimersByTime(10_000));
    expect(quiet.get()).toMatchObject({ mic: 'checking', micOpened: true });

    const s = await listening();
    s.meters[0]!.level = 0.5;
    s.session.update({ micOn: false, camOn: true });
    expect(s.meters[0]!.closed).toBe(true);
    await act(async () => void vi.advanceTimersByTime(1_000));
    expect(s.get().level).toBe(0);
  });
});

describe('levelMeter', () => {
  function micTrack() {
    const copy = { stopped: false, stop() { this.stopped = true; } };
    return { copy, track: { clone: () => copy, stop: () => { throw new Error('the preview track is not the meter’s to stop'); } } };
  }

  it('reads the RMS volume of its own copy of the track and stops only the copy', () => {
    const audio = fakeAudioContextClass();
    vi.stubGlobal('AudioContext', audio.Class);
    vi.stubGlobal('MediaStream', class { constructor(readonly tracks: unknown[]) {} });
    const { copy, track } = micTrack();
    const meter = levelMeter(track as unknown as MediaStreamTrack)!;
    const ctx = audio.made[0]!;
    expect((ctx.sources[0] as unknown as { tracks: unknown[] }).tracks).toEqual([copy]);
    const analyser = ctx.analysers[0]!;
    // Half the buffer at ±0.4, half silent: RMS = 0.4 / √2.
    analyser.samples = Array.from({ length: analyser.fftSize / 2 }, (_, i) => (i % 2 ? 0.4 : -0.4));
    expect(meter.read()).toBeCloseTo(0.4 / Math.SQRT2, 5);
    meter.close();
    expect(copy.stopped).toBe(true);
    expect(ctx.state).toBe('closed');
  });

  it('gives no meter without audio', () => {
    vi.stubGlobal('AudioContext', undefined);
    vi.stubGlobal('webkitAudioContext', undefined);
    expect(levelMeter(micTrack().track as unknown as MediaStreamTrack)).toBeNull();
  });
});

describe('listMics', () => {
  it('leaves out the virtual default and communications entries', async () => {
    vi.stubGlobal('navigator', {
      mediaDevices: {
        enumerateDevices: async () => [
          { kind: 'audioinput', deviceId: 'default', label: 'Mặc định', groupId: 'g1' },
          { kind: 'audioinput', deviceId: 'communications', label: 'Liên lạc', groupId: 'g1' },
          { kind: 'audioinput', deviceId: 'm1', label: 'Mic', groupId: 'g1' },
          { kind: 'videoinput', deviceId: 'c1', label: 'Cam', groupId: 'g2' },
        ],
      },
    });
    expect(await listMics()).toEqual([{ deviceId: 'm1', label: 'Mic', groupId: 'g1' }]);
  });
});

describe('useLocalMedia', () => {
  const strict = ({ children }: { children: ReactNode }) => <StrictMode>{children}</StrictMode>;

  it('opens nothing while disabled, and stops every track when disabled or unmounted, also under StrictMode', async () => {
    const fake = fakeDevices([MIC_A]);
    const { result, rerender, unmount } = renderHook((o: LocalMediaOptions) => useLocalMedia(o, fake.devices), {
      wrapper: strict,
      initialProps: { enabled: false, micOn: true, camOn: true },
    });
    expect(result.current).toMatchObject({ mic: 'checking', cam: 'opening' });
    expect(fake.micOpens).toHaveLength(0);

    rerender({ enabled: true, micOn: true, camOn: true });
    // StrictMode's first mount was torn down: its late tracks are stopped.
    const tracks = [...fake.micOpens.map((o) => o.open()), ...fake.camOpens.map((o) => o.open())];
    await flush();
    expect(result.current).toMatchObject({ cam: 'ok', micOpened: true });
    expect(tracks.filter((t) => !t.stopped)).toHaveLength(2);

    rerender({ enabled: false, micOn: true, camOn: true });
    expect(tracks.every((t) => t.stopped)).toBe(true);
    expect(result.current.videoTrack).toBeNull();

    rerender({ enabled: true, micOn: true, camOn: false });
    const again = fake.micOpens.at(-1)!.open();
    await flush();
    unmount();
    expect(again.stopped).toBe(true);
  });

  it('passes the stored choices to the devices and follows a changed choice without a second attempt', async () => {
    const fake = fakeDevices([MIC_A, MIC_B]);
    const { result, rerender } = renderHook((o: LocalMediaOptions) => useLocalMedia(o, fake.devices), {
      initialProps: { enabled: true, micOn: true, camOn: true, micDeviceId: 'mic-a', camDeviceId: 'cam-9' },
    });
    expect(fake.micOpens[0]!.deviceId).toBe('mic-a');
    expect(fake.camOpens[0]!.deviceId).toBe('cam-9');
    fake.micOpens[0]!.open({ deviceId: 'mic-a' });
    await flush();
    act(() => result.current.chooseMic('mic-b'));
    // The screen stores the new choice; that must not open it twice.
    rerender({ enabled: true, micOn: true, camOn: true, micDeviceId: 'mic-b', camDeviceId: 'cam-9' });
    expect(fake.micOpens.map((o) => o.deviceId)).toEqual(['mic-a', 'mic-b']);
  });
});
