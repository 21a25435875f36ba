// The local preview, the level meter, the test tune and the network probe
// on the page's real devices (fake ones in the browser tests). `?probeUrl=`
// points the probe at a media server; without it there is nothing to probe.
// Devices open by themselves only when the section is drawn alone, so the
// whole lab never asks for a camera.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../kit';
import { useLocalMedia } from '@moravine/classroom-kit/livekit/useLocalMedia';
import { useNetworkProbe } from '@moravine/classroom-kit/livekit/useConnectionQuality';
import { listSpeakers, playTune, useAudioUnlocked } from '@moravine/classroom-kit/livekit/media';

export function MediaSection() {
  const params = new URLSearchParams(location.search);
  const alone = params.get('only') === 'media';
  const [enabled, setEnabled] = useState(alone);
  const [micOn, setMicOn] = useState(true);
  const [camOn, setCamOn] = useState(true);
  // As on the device check: the microphone is measured once audio may start.
  const unlocked = useAudioUnlocked();
  const media = useLocalMedia({ enabled, micOn, camOn, measure: unlocked });
  const video = useRef<HTMLVideoElement>(null);
  const track = media.videoTrack?.mediaStreamTrack ?? null;
  useEffect(() => {
    const el = video.current;
    if (!el) return;
    el.srcObject = track ? new MediaStream([track]) : null;
  }, [track]);

  const probeUrl = alone ? params.get('probeUrl') : null;
  const ask = useMemo(() => (probeUrl ? async () => ({ url: probeUrl, token: 'lab-probe' }) : null), [probeUrl]);
  const probe = useNetworkProbe(ask);
  const [tune, setTune] = useState('');
  const [speakers, setSpeakers] = useState<number | null>(null);
  useEffect(() => {
    void listSpeakers().then((s) => setSpeakers(s.length));
  }, []);

  return (
    <div className="lab-grid">
      <div
        id="media-state"
        data-mic={media.mic}
        data-cam={media.cam}
        data-mic-opened={media.micOpened ? '' : undefined}
        data-level={media.level.toFixed(3)}
        data-mics={media.mics.length}
        data-current-mic={media.currentMicId ?? ''}
        data-probe={probe.status}
        data-probe-level={probe.level ?? ''}
        data-audio-unlocked={unlocked ? '' : undefined}
        data-tune={tune}
        data-speakers={speakers ?? ''}
      >
        Mic: {media.mic} · Camera: {media.cam} · Mạng: {probe.status}
      </div>
      <video id="media-preview" ref={video} autoPlay muted playsInline width={320} height={180} style={{ transform: 'scaleX(-1)' }} />
      <div className="lab-row">
        <Button id="media-enabled" onClick={() => setEnabled((v) => !v)}>
          {enabled ? 'Tắt xem trước' : 'Bật xem trước'}
        </Button>
        <Button id="media-mic" onClick={() => setMicOn((v) => !v)}>
          {micOn ? 'Tắt mic' : 'Bật mic'}
        </Button>
        <Button id="media-cam" onClick={() => setCamOn((v) => !v)}>
          {camOn ? 'Tắt camera' : 'Bật camera'}
        </Button>
        <Button id="media-retry" onClick={media.retry}>
          Thử lại
        </Button>
        <Button id="media-tune" onClick={() => void playTune().then((ok) => setTune(ok ? 'played' : 'failed'))}>
          Phát lại
        </Button>
        <Button id="media-probe" onClick={probe.again}>
          Đo lại mạng
        </Button>
      </div>
    </div>
  );
}
