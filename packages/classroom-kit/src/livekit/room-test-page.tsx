// The media layer alone on a page, for the browser tests of the fake-room
// build (tests/browser/media/room.html). Only that build reaches this file.
//   ?token=T [&url=/__test/media] [&mic] [&cam] [&hide=id,id] [&teacher=id] [&peerCams=0] [&staff=id,id]

import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { usePeerCamAudience } from './audience';
import { useRoom, type MediaPrefs } from './useRoom';
import { useConnectionQuality } from './useConnectionQuality';
import { useQualityFallback, useStageSpeaker } from './useStage';
import { useWakeLock } from './useWakeLock';
import { RoomAudio, TrackVideo } from './media';

const q = new URLSearchParams(location.search);
const list = (k: string) => (q.get(k) ?? '').split(',').filter(Boolean);
const token = q.get('token');
const connection = token ? { url: q.get('url') ?? '/__test/media', token } : null;
const hidden = new Set(list('hide'));
const staff = list('staff');

function Page() {
  const [media, setMedia] = useState<MediaPrefs>({ micOn: q.has('mic'), camOn: q.has('cam') });
  const [left, setLeft] = useState<{ reason: string; since?: number } | null>(null);
  const view = useRoom(connection, media, (reason, since) => setLeft({ reason, since }), (id) => !hidden.has(id));
  const present = [...(view.local ? [view.local.identity] : []), ...view.remotes.map((r) => r.identity)];
  const stage = useStageSpeaker({ speaking: view.remotes.filter((r) => r.speaking).map((r) => r.identity), present, teacherId: q.get('teacher') });
  const ownQuality = useConnectionQuality(view.lk?.localParticipant);
  const fallback = useQualityFallback(view.state === 'connected', ownQuality);
  useWakeLock(view.state === 'connected' || view.state === 'reconnecting');
  usePeerCamAudience(view.lk, staff, q.get('peerCams') !== '0');
  const people = [...(view.local ? [view.local] : []), ...view.remotes];
  return (
    <main
      id="room"
      data-state={view.state}
      data-audio-blocked={String(view.audioBlocked)}
      data-left={left?.reason ?? ''}
      data-mic-problem={view.micProblem ?? ''}
      data-cam-problem={view.camProblem ?? ''}
      data-stage={stage ?? ''}
      data-fallback={fallback.level}
    >
      {people.map((p) => (
        <figure key={p.identity} data-identity={p.identity} data-speaking={String(p.speaking)} data-quality={p.quality ?? ''} data-cam={String(p.camOn)} data-mic={String(p.micOn)}>
          <TrackVideo track={p.videoTrack} mirrored={p.isLocal} />
          <figcaption>{p.name}</figcaption>
        </figure>
      ))}
      <RoomAudio owned={view.remoteAudioOf} />
      {view.audioBlocked && (
        <button type="button" onClick={view.startAudio}>
          Phát lại
        </button>
      )}
      <button type="button" onClick={() => setMedia((m) => ({ ...m, micOn: !m.micOn }))}>
        Mic
      </button>
      <button type="button" onClick={() => setMedia((m) => ({ ...m, camOn: !m.camOn }))}>
        Camera
      </button>
    </main>
  );
}

createRoot(document.getElementById('page')!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
