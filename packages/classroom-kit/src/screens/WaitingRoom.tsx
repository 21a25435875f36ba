// The lobby's body: the lobby while the teacher has not let the student in.

import { useEffect, useRef, useState } from 'react';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { StatusPill } from '../components/status-pill';
import { useLocalMedia } from '../livekit/useLocalMedia';
import { TrackVideo } from '../livekit/media';
import type { MediaPrefs } from '../livekit/useRoom';
import { lobbyLook, statusPill, waitingTexts, type AgeBand } from './waiting-room-texts';
import { LockedHead, type LockedForm } from './waiting-room-locked';
import { clipPerson, clipTitle } from '../logic/clip-text';

export interface WaitingRoomProps {
  language: 'VI' | 'EN' | null;
  header: { subjectName: string; className: string; teacher?: string | null; times?: string | null; startsAt?: string | null };
  viewerName: string;
  phase: 'joining' | 'waiting' | 'admitted';
  teacherPresent: boolean;
  teacherAway: boolean;
  ageBand: AgeBand;
  otherDevice: boolean;
  offline: boolean;
  error: boolean;
  onRetry(): void;
  media: MediaPrefs;
  onMediaChange(m: Partial<MediaPrefs>): void;
  onLeave(): Promise<void>;
  now?: number;
  clockOf(iso: string): string;
  /** The class is locked: the lobby's locked form. */
  locked?: LockedForm | null;
}

// Timers longer than this are re-armed: browsers fire longer ones at once.
const MAX_TIMER_MS = 24 * 60 * 60 * 1000;

/** Whether the start time has passed; turns true at the start even if nothing else renders. */
function useStarted(startsAt: string | null | undefined, now: number | undefined): boolean {
  const at = startsAt ? Date.parse(startsAt) : NaN;
  const [, setTick] = useState(0);
  const started = Number.isFinite(at) && at <= (now ?? Date.now());
  useEffect(() => {
    if (now !== undefined || started || !Number.isFinite(at)) return;
    const timer = setTimeout(() => setTick((n) => n + 1), Math.min(Math.max(0, at - Date.now()), MAX_TIMER_MS));
    return () => clearTimeout(timer);
  });
  return started;
}

export function WaitingRoom(p: WaitingRoomProps) {
  const t = waitingTexts(p.language);
  const heading = useRef<HTMLHeadingElement>(null);
  const [asking, setAsking] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const media = useLocalMedia({ enabled: true, micOn: p.media.micOn, camOn: p.media.camOn, measure: false, micDeviceId: p.media.micDeviceId, camDeviceId: p.media.camDeviceId });
  useEffect(() => heading.current?.focus(), []);

  const look = lobbyLook(t, p);
  const started = useStarted(p.header.startsAt, p.now);
  const subject = [clipTitle(p.header.subjectName), clipTitle(p.header.className)].filter(Boolean).join(' · ');
  const sub = [clipPerson(p.header.teacher), p.header.times].filter(Boolean).join(' · ');
  const signal = p.offline ? 'one' : p.phase === 'joining' ? 'busy' : 'full';

  const toggleMic = () => (media.mic === 'blocked' ? media.retry() : p.onMediaChange({ micOn: !p.media.micOn }));
  const toggleCam = () => (media.cam === 'blocked' ? media.retry() : p.onMediaChange({ camOn: !p.media.camOn }));

  return (
    <main
      className="wr min-w-0 wrap-anywhere"
      // The locked form is a blocked screen of its own.
      data-screen={p.locked ? 'blocked' : 'lobby'}
      data-block={p.locked ? 'ROOM_LOCKED' : undefined}
      data-phase={p.phase}
      data-locked={p.locked ? p.locked.lock : undefined}
    >
      <header className="wr-top">
        <div className="min-w-0">
          <p className="wr-subject truncate" title={subject || undefined}>
            {subject}
          </p>
          <p className="wr-sub truncate" title={sub || undefined}>
            {sub}
          </p>
        </div>
        <span className="wr-signal" data-signal={signal} aria-hidden="true" />
      </header>
      {p.locked ? (
        <LockedHead form={p.locked} language={p.language} headingRef={heading} />
      ) : (
        <>
          <h1 ref={heading} tabIndex={-1}>
            {look.title}
          </h1>
          <p>{look.text}</p>
          <span className="wr-wait" data-door={look.door ? '' : undefined} aria-hidden="true" />
          <StatusPill tone={p.phase === 'admitted' ? 'success' : 'primary'} busy={p.phase !== 'waiting'}>
            {statusPill(t, p.phase, p.otherDevice)}
          </StatusPill>
        </>
      )}
      <section aria-label={t.previewAria} className="wr-preview">
        <figure data-cam={p.media.camOn ? media.cam : 'off'}>
          {p.media.camOn && media.cam === 'ok' ? <TrackVideo track={media.videoTrack} mirrored /> : <div className="wr-tile-off" />}
          <figcaption className="truncate">
            {t.you} {clipPerson(p.viewerName)}
          </figcaption>
        </figure>
        <Button variant="secondary" student aria-pressed={p.media.micOn} onClick={toggleMic}>
          Mic
        </Button>
        <Button variant="secondary" student aria-pressed={p.media.camOn} onClick={toggleCam}>
          Camera
        </Button>
      </section>
      {p.locked ? null : (
        <p className="wr-start">{started ? t.classOnNow : p.header.startsAt ? t.startsAt.replace('{{t}}', p.clockOf(p.header.startsAt)) : null}</p>
      )}
      {p.offline ? <Alert kind="warning" title={t.lostLobby} text={t.lostLobbyText} /> : null}
      {p.error ? (
        <Alert kind="danger" title={t.lobbyErr} text={t.lobbyErrText} actions={<Button variant="primary" student onClick={p.onRetry}>{t.retry}</Button>} />
      ) : null}
      <Button variant="secondary" student disabled={p.phase === 'admitted'} onClick={() => setAsking(true)}>
        {t.leaveLobby}
      </Button>
      {asking ? (
        <div role="dialog" aria-modal="true" aria-labelledby="wr-leave-q" className="wr-dialog">
          <h2 id="wr-leave-q">{t.leaveLobbyQ}</h2>
          <p>{t.leaveLobbyText}</p>
          <Button
            variant="danger"
            student
            busy={leaving}
            busyLabel={t.leaving}
            onClick={() => {
              setLeaving(true);
              void p.onLeave().finally(() => setLeaving(false));
            }}
          >
            {t.leaveLobby}
          </Button>
          <Button variant="secondary" student onClick={() => setAsking(false)}>
            {t.stayWait}
          </Button>
        </div>
      ) : null}
    </main>
  );
}
