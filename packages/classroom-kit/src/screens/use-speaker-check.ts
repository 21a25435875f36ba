// The speaker item: play the tune on the chosen output, ask, remember the
// answer per output; another output asks again.

import { useCallback, useEffect, useRef, useState } from 'react';
import { listSpeakers, playTune } from '../livekit/media';
import { nextSpeaker, rememberSpeaker, speakerRemembered, type SpeakerStatus } from '../logic/device-check';

export interface SpeakerCheck {
  status: SpeakerStatus;
  outputs: string[];
  play(): void;
  answer(heard: boolean): void;
  nextOutput(): void;
}

export interface SpeakerDeps {
  play(deviceId?: string): Promise<unknown>;
  list(): Promise<{ deviceId: string }[]>;
}

const sdkSpeakers: SpeakerDeps = { play: playTune, list: listSpeakers };

export function useSpeakerCheck(active: boolean, deps: SpeakerDeps = sdkSpeakers): SpeakerCheck {
  const [outputs, setOutputs] = useState<string[]>(['default']);
  const [output, setOutput] = useState('default');
  const [status, setStatus] = useState<SpeakerStatus>(() => (speakerRemembered('default') ? 'ok' : 'preparing'));
  const playing = useRef(0);

  useEffect(() => {
    let live = true;
    deps.list().then(
      (l) => live && setOutputs(['default', ...l.map((s) => s.deviceId).filter((id) => id && id !== 'default')]),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [deps]);

  const playOn = useCallback(
    (out: string) => {
      const n = ++playing.current;
      setStatus('preparing');
      void deps
        .play(out === 'default' ? undefined : out)
        .catch(() => undefined)
        .then(() => n === playing.current && setStatus('ask'));
    },
    [deps],
  );

  const started = useRef(false);
  useEffect(() => {
    if (!active || started.current) return;
    started.current = true;
    if (!speakerRemembered(output)) playOn(output);
  }, [active, output, playOn]);

  return {
    status,
    outputs,
    play: () => playOn(output),
    answer: (heard) => {
      rememberSpeaker(output, heard);
      setStatus(heard ? 'ok' : 'err');
    },
    nextOutput: () => {
      const next = nextSpeaker(outputs, output) ?? 'default';
      setOutput(next);
      playOn(next);
    },
  };
}
