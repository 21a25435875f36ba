// The lobby's body: the lobby while the teacher has not let the student in.

import { useEffect, useRef, useState } from 'react';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { Dialog } from '../components/dialog';
import { Icon } from '../components/icon';
import { SignalBars } from '../components/signal-bars';
import { StatusPill } from '../components/status-pill';
import { RoomLanguageProvider } from '../i18n/language';
import { useLocalMedia } from '../livekit/useLocalMedia';
import { TrackVideo } from '../livekit/media';
import type { MediaPrefs } from '../livekit/useRoom';
import { lobbyLook, statusPill, waitingTexts, type AgeBand } from './waiting-room-texts';
import { LockedHead, type LockedForm } from './waiting-room-locked';
import { MediaToggle, SelfTileName } from './self-tile';
import { TopbarTitles } from './topbar-titles';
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

  const micLive = p.media.micOn && media.mic !== 'blocked';
  const camLive = p.media.camOn && media.cam === 'ok';
  // A blocked device reads as off: pressing it tries again.
  const camToggleOn = p.media.camOn && media.cam !== 'blocked';
  const startText = started ? t.classOnNow : p.header.startsAt ? t.startsAt.replace('{{t}}', p.clockOf(p.header.startsAt)) : null;
  return (
    <RoomLanguageProvider language={p.language ?? 'VI'}>
      <main
        className="wr kit-page min-w-0 wrap-anywhere"
        // The locked form is a blocked screen of its own.
        data-screen={p.locked ? 'blocked' : 'lobby'}
        data-block={p.locked ? 'ROOM_LOCKED' : undefined}
        data-phase={p.phase}
        data-locked={p.locked ? p.locked.lock : undefined}
        data-age-band={p.ageBand ?? undefined}
      >
        <header className="wr-top kit-topbar">
          <TopbarTitles screen="wr" subject={subject} sub={sub} />
          <SignalBars level={signal === 'one' ? 1 : 3} busy={signal === 'busy'} className="wr-signal" />
        </header>
        <div className="wr-body">
          <section className="wr-card kit-card">
            <div className="wr-status">
              {p.locked ? (
                <>
                  <span className="wr-wait" data-door="" data-tone={p.locked.lock === 'unlocked' ? 'success' : undefined} aria-hidden="true">
                    <Icon name={p.locked.lock === 'unlocked' ? 'ph-door-open' : 'ph-lock'} />
                  </span>
                  <LockedHead form={p.locked} language={p.language} headingRef={heading} />
                </>
              ) : (
                <>
                  <span className="wr-wait" data-door={look.door ? '' : undefined} aria-hidden="true">
                    {look.door ? <Icon name="ph-door" /> : [0, 1, 2].map((i) => <span key={i} className="wr-dot" />)}
                  </span>
                  <h1 ref={heading} tabIndex={-1} className="wr-title">
                    {look.title}
                  </h1>
                  <p className="wr-text">{look.text}</p>
                  <div className="wr-pills">
                    <StatusPill tone={p.phase === 'admitted' ? 'success' : 'primary'} busy={p.phase !== 'waiting'}>
                      {statusPill(t, p.phase, p.otherDevice)}
                    </StatusPill>
                    {startText ? (
                      <StatusPill tone="neutral" icon="ph-clock" className="wr-start">
                        {startText}
                      </StatusPill>
                    ) : null}
                  </div>
                </>
              )}
            </div>
            <section aria-label={t.previewAria} className="wr-preview">
              <figure className="wr-tile kit-tile" data-cam={p.media.camOn ? media.cam : 'off'}>
                {camLive ? (
                  <TrackVideo track={media.videoTrack} mirrored />
                ) : (
                  <div className="wr-tile-off kit-tile-off">
                    <Icon name="ph-video-camera-slash" className="kit-tile-off-icon" />
                  </div>
                )}
                <SelfTileName you={t.you} name={p.viewerName} micLive={micLive} />
              </figure>
              <div className="wr-toggles kit-toggles">
                <MediaToggle kind="mic" on={micLive} onClick={toggleMic}>
                  Mic
                </MediaToggle>
                <MediaToggle kind="cam" on={camToggleOn} onClick={toggleCam}>
                  Camera
                </MediaToggle>
              </div>
            </section>
          </section>
          {p.offline ? <Alert kind="warning" title={t.lostLobby} text={t.lostLobbyText} /> : null}
          {p.error ? (
            <Alert kind="danger" title={t.lobbyErr} text={t.lobbyErrText} actions={<Button variant="primary" student onClick={p.onRetry}>{t.retry}</Button>} />
          ) : null}
          <div className="wr-foot">
            <Button variant="ghost" student icon="ph-sign-out" disabled={p.phase === 'admitted'} onClick={() => setAsking(true)}>
              {t.leaveLobby}
            </Button>
          </div>
        </div>
        {asking ? (
          <Dialog
            titleId="wr-leave-q"
            title={t.leaveLobbyQ}
            text={t.leaveLobbyText}
            onCancel={leaving ? undefined : () => setAsking(false)}
            actions={
              <>
                <Button variant="secondary" student onClick={() => setAsking(false)}>
                  {t.stayWait}
                </Button>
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
              </>
            }
          />
        ) : null}
      </main>
    </RoomLanguageProvider>
  );
}
