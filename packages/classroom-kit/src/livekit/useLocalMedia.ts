// `useLocalMedia`: the student's own microphone and camera before the class
// (device check, lobby). The work is done by `LocalMediaSession`; this hook
// makes one per enabled period and stops every track when it ends.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { LocalMediaSession, type LocalMediaState } from './local-media-session';
import { sdkLocalMedia, type LocalMediaDevices } from './local-media-tracks';

export interface LocalMediaOptions {
  enabled: boolean;
  micOn: boolean;
  camOn: boolean;
  /** Sample the level and judge the microphone by it (the lobby does not). */
  measure?: boolean;
  /** The stored choices. */
  micDeviceId?: string;
  camDeviceId?: string;
}

export interface LocalMedia extends LocalMediaState {
  retry(): void;
  retryMic(): void;
  nextMic(): void;
  chooseMic(deviceId: string): void;
}

const noop = () => undefined;
const never = () => noop;

function idle(o: LocalMediaOptions): LocalMediaState {
  return {
    mic: 'checking',
    cam: o.camOn ? 'opening' : 'off',
    level: 0,
    videoTrack: null,
    micOpened: false,
    micLabel: null,
    micDeviceId: o.micDeviceId || undefined,
    mics: [],
    currentMicId: null,
    camDeviceId: o.camDeviceId || undefined,
    hasOtherMic: false,
  };
}

export function useLocalMedia(options: LocalMediaOptions, devices: LocalMediaDevices = sdkLocalMedia): LocalMedia {
  const { enabled, micOn, camOn, measure = true, micDeviceId, camDeviceId } = options;
  const [session, setSession] = useState<LocalMediaSession | null>(null);

  useEffect(() => {
    if (!enabled) return;
    const s = new LocalMediaSession(devices, { micDeviceId, camDeviceId });
    s.update({ micOn, camOn, measure });
    setSession(s);
    return () => {
      s.dispose();
      setSession((cur) => (cur === s ? null : cur));
    };
    // The wish and choices at the start only; later ones come through update and setChoices.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, devices]);

  useEffect(() => {
    session?.update({ micOn, camOn, measure });
  }, [session, micOn, camOn, measure]);

  useEffect(() => {
    session?.setChoices({ micDeviceId, camDeviceId });
  }, [session, micDeviceId, camDeviceId]);

  const idleState = useMemo(() => idle({ enabled, micOn, camOn, micDeviceId, camDeviceId }), [enabled, micOn, camOn, micDeviceId, camDeviceId]);
  const live = session && enabled ? session : null;
  const state = useSyncExternalStore(live ? live.subscribe : never, live ? live.getState : () => idleState);
  return useMemo(
    () => ({
      ...state,
      retry: live ? live.retry : noop,
      retryMic: live ? live.retryMic : noop,
      nextMic: live ? live.nextMic : noop,
      chooseMic: live ? live.chooseMic : noop,
    }),
    [state, live],
  );
}
