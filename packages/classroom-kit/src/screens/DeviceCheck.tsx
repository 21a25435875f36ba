// The device check's body: microphone, camera, speakers and network on one screen,
// explained with steps and a fix button; joining is the app's business.

import { Fragment, useEffect, useRef, useState } from 'react';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { Dialog } from '../components/dialog';
import { Icon } from '../components/icon';
import { Pattern } from '../components/pattern';
import { StatusPill } from '../components/status-pill';
import { RoomLanguageProvider } from '../i18n/language';
import { TrackVideo, useAudioUnlocked } from '../livekit/media';
import { useNetworkProbe, type AskProbe } from '../livekit/useConnectionQuality';
import { useLocalMedia } from '../livekit/useLocalMedia';
import type { MediaPrefs } from '../livekit/useRoom';
import {
  blockedDevices,
  deviceFailed,
  deviceReport,
  deviceSettled,
  failedDevices,
  JOIN_ARM_MS,
  micNeedsFix,
  offersOpenSettings,
  permissionKeys,
  type FailedDevices,
  type JoinChoice,
  type Shell,
} from '../logic/device-check';
import { camItem, micItem, netItem, speakerItem, summaryText, Meter } from './device-check-items';
import { MediaToggle, SelfTileName } from './self-tile';
import { TopbarTitles } from './topbar-titles';
import { deviceCheckTexts, fill, type DeviceCheckTexts, type Lang } from './device-check-texts';
import { useSpeakerCheck } from './use-speaker-check';
import { DEVICE_NAME_MAX, clipPerson, clipText, clipTitle } from '../logic/clip-text';

export interface DeviceCheckHeader {
  subjectName: string;
  className: string;
  /** The teacher as the student calls them, already formed. */
  teacher?: string | null;
  startsAt?: string | null;
  endsAt?: string | null;
}

export interface DeviceCheckProps {
  language: Lang | null;
  audience?: 'student';
  shell: Shell;
  viewerName: string;
  header: DeviceCheckHeader;
  status: 'ready' | 'loading' | 'error';
  errorKind?: 'network' | 'server';
  onRetryLoad(): void;
  media: MediaPrefs;
  onMediaChange(m: Partial<MediaPrefs>): void;
  probe: AskProbe | null;
  joining: boolean;
  joinError: false | true | 'network' | 'server';
  onJoin(choice: JoinChoice): void;
  onBack(): void;
  requireWorkingDevices: boolean;
  onRecheckRules?(): void;
  onOpenSettings?(which: FailedDevices): Promise<unknown> | void;
  switchPrompt: { deviceLabel: string } | null;
  switching?: boolean;
  switchError?: boolean;
  onSwitch(): void;
  onStay(): void;
  /** Clock text of an ISO time (school time). */
  clockOf?(iso: string): string;
}

function headerLine(h: DeviceCheckHeader, clockOf: (iso: string) => string): string {
  const times = h.startsAt && h.endsAt ? `${clockOf(h.startsAt)}–${clockOf(h.endsAt)}` : '';
  return [clipPerson(h.teacher), times].filter(Boolean).join(' · ');
}

const isoClock = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleTimeString('vi-VN', { hour: '2-digit', minute: '2-digit', hour12: false, timeZone: 'Asia/Ho_Chi_Minh' });
};

export function DeviceCheck(p: DeviceCheckProps) {
  if (p.language === null) return <DeviceCheckSkeleton />;
  const t = deviceCheckTexts(p.language);
  if (p.status === 'error') {
    return (
      <RoomLanguageProvider language={p.language}>
        <main className="dc kit-page" data-screen="device-check" data-state="error">
          <div className="dc-error">
            <Pattern
              kind="error"
              icon="ph-wifi-slash"
              title={t.loadErr}
              text={p.errorKind === 'server' ? t.loadErrServer : t.loadErrNetwork}
              actions={
                <Button variant="primary" student onClick={p.onRetryLoad}>
                  {t.retry}
                </Button>
              }
            />
          </div>
        </main>
      </RoomLanguageProvider>
    );
  }
  return (
    <RoomLanguageProvider language={p.language}>
      <DeviceCheckReady {...p} t={t} />
    </RoomLanguageProvider>
  );
}

/** Before the subject's language is known: the same layout in grey, without a word. */
function DeviceCheckSkeleton() {
  return (
    <main className="dc dc-skeleton kit-page" data-screen="device-check" aria-busy="true">
      <div className="dc-top kit-topbar">
        <span className="kit-skeleton" data-shape="button" />
        <span className="kit-skeleton" data-shape="line" />
      </div>
      <div className="dc-body">
        <div className="dc-main">
          <span className="kit-skeleton" data-shape="title" />
          {[0, 1, 2].map((i) => (
            <span key={i} className="kit-skeleton" data-shape="row" />
          ))}
        </div>
        <div className="dc-preview kit-card">
          <span className="kit-skeleton" data-shape="tile" />
          <span className="kit-skeleton" data-shape="button" />
        </div>
      </div>
    </main>
  );
}

function DeviceCheckReady(p: DeviceCheckProps & { t: DeviceCheckTexts }) {
  const { t } = p;
  const ready = p.status === 'ready';
  const audioOk = useAudioUnlocked();
  const media = useLocalMedia({
    enabled: ready,
    micOn: p.media.micOn,
    camOn: p.media.camOn,
    measure: audioOk,
    micDeviceId: p.media.micDeviceId,
    camDeviceId: p.media.camDeviceId,
  });
  const net = useNetworkProbe(ready ? p.probe : null);
  const spk = useSpeakerCheck(ready && audioOk);
  const [armed, setArmed] = useState(false);
  const [listOpen, setListOpen] = useState(false);
  const [opening, setOpening] = useState(false);
  const [recheck, setRecheck] = useState<FailedDevices | null>(null);
  const title = useRef<HTMLHeadingElement>(null);

  useEffect(() => {
    if (!ready) return;
    const timer = setTimeout(() => setArmed(true), JOIN_ARM_MS);
    return () => clearTimeout(timer);
  }, [ready]);
  useEffect(() => {
    if (!p.switchPrompt) title.current?.focus();
  }, [p.switchPrompt]);

  const mic = media.mic;
  const cam = media.cam;
  const report = deviceReport(mic, cam);
  const settled = deviceSettled(mic, media.micOpened, cam);
  // After "Kiểm tra lại" the gate keeps naming the device until the check settles.
  useEffect(() => {
    if (recheck && settled) setRecheck(null);
  }, [recheck, settled]);
  const failed = failedDevices(report);
  const gate = p.requireWorkingDevices && ready ? (recheck ?? (settled ? failed : null)) : null;
  // The way on is the screen's one primary button: the fixes of the items stay secondary.
  const fixVariant = 'secondary';

  const items = [
    micItem({ t, status: mic, micOn: p.media.micOn, audioOk, media, fixVariant, listOpen, onToggleList: () => setListOpen((o) => !o) }),
    camItem(t, cam, p.requireWorkingDevices, () => media.retry(), fixVariant),
    speakerItem(t, spk, audioOk, fixVariant),
    netItem(t, net.status, net.level, net.again, fixVariant),
  ];
  const passed = items.filter((i) => i.pass);
  const summary = summaryText(t, passed.map((i) => i.key));

  const blocked = blockedDevices(mic, cam);
  const perm = blocked ? permissionKeys(blocked, p.shell, !!p.onOpenSettings) : null;
  const openSettings = (which: FailedDevices) => {
    if (!p.onOpenSettings) return;
    setOpening(true);
    void Promise.resolve(p.onOpenSettings(which)).finally(() => setOpening(false));
  };
  const textOf = (key: string) => {
    const [group, name] = key.split('.') as [keyof DeviceCheckTexts, string];
    return (t[group] as Record<string, string>)[name] ?? '';
  };

  const join = () => {
    if (!armed || p.joining) return;
    p.onJoin({
      micOn: p.media.micOn && !micNeedsFix(mic),
      camOn: p.media.camOn && cam === 'ok',
      ...(media.micDeviceId ? { micDeviceId: media.micDeviceId } : {}),
      ...(media.camDeviceId ? { camDeviceId: media.camDeviceId } : {}),
      deviceCheck: report,
    });
  };

  const toggleMic = () => {
    if (micNeedsFix(mic)) {
      p.onMediaChange({ micOn: true });
      media.retry();
    } else p.onMediaChange({ micOn: !p.media.micOn });
  };
  const toggleCam = () => {
    if (cam === 'blocked') media.retry();
    else p.onMediaChange({ camOn: !p.media.camOn });
  };

  const subject = [clipTitle(p.header.subjectName), clipTitle(p.header.className)].filter(Boolean).join(' · ');
  const sub = headerLine(p.header, p.clockOf ?? isoClock);
  const micLive = p.media.micOn && !micNeedsFix(mic);
  // A camera that failed reads as off: pressing it tries again.
  const camLive = p.media.camOn && !deviceFailed(cam);
  return (
    <main className="dc kit-page min-w-0 wrap-anywhere" data-screen="device-check" data-state={p.status}>
      <header className="dc-top kit-topbar">
        <Button variant="ghost" student icon="ph-arrow-left" onClick={p.onBack}>
          {t.back}
        </Button>
        <TopbarTitles screen="dc" subject={subject} sub={sub} />
      </header>
      <div className="dc-body">
        <div className="dc-main">
          <h1 ref={title} tabIndex={-1} className="dc-title">
            {t.title}
          </h1>
          {perm && blocked ? (
            <Alert
              kind="warning"
              title={textOf(perm.title)}
              text={textOf(perm.text)}
              actions={
                perm.openSettings ? (
                  <Button variant="secondary" student busy={opening} busyLabel={t.openingSettings} onClick={() => openSettings(blocked)}>
                    {t.openSettings}
                  </Button>
                ) : undefined
              }
            />
          ) : null}
          <div className="dc-items">
            {items.filter((i) => !i.pass).map((i) => <Fragment key={i.key}>{i.node}</Fragment>)}
            {summary ? (
              <section className="dc-item" data-item="summary" data-state="ok" data-passed={passed.map((i) => i.key).join(' ')}>
                <span className="dc-item-icon" aria-hidden="true">
                  <Icon name="ph-check-circle" />
                </span>
                <div className="dc-item-body">
                  <p className="dc-item-title">{t.ready}</p>
                  <p className="dc-item-text">{summary}</p>
                  {passed.some((i) => i.key === 'mic') ? (
                    <div className="dc-item-extra">
                      <Meter level={media.level} label={t.names.mic} />
                      <StatusPill tone="success" icon="ph-check" className="dc-pill">
                        {t.okPill}
                      </StatusPill>
                      {media.mics.length > 1 && media.micLabel ? <p className="dc-using truncate">{fill(t.using, { name: clipText(media.micLabel, DEVICE_NAME_MAX) })}</p> : null}
                    </div>
                  ) : null}
                </div>
              </section>
            ) : null}
          </div>
        </div>
        <section className="dc-preview kit-card" aria-label={t.previewAria}>
          <figure className="dc-tile kit-tile" data-cam={cam} data-mirrored="">
            {p.media.camOn && cam === 'ok' ? (
              <TrackVideo track={media.videoTrack} mirrored />
            ) : (
              <div className="dc-tile-off kit-tile-off">
                <Icon name={cam === 'opening' ? 'ph-video-camera' : 'ph-video-camera-slash'} className="kit-tile-off-icon" />
                {cam === 'opening' ? <span>{t.cam.opening}</span> : null}
              </div>
            )}
            <SelfTileName you={t.you} name={p.viewerName} micLive={micLive} />
          </figure>
          <div className="dc-toggles kit-toggles">
            <MediaToggle kind="mic" on={micLive} onClick={toggleMic}>
              {t.micToggle}
            </MediaToggle>
            {cam === 'none' ? null : (
              <MediaToggle kind="cam" on={camLive} onClick={toggleCam}>
                {t.camToggle}
              </MediaToggle>
            )}
          </div>
          {gate ? (
            <Alert
              kind="danger"
              className="dc-gate"
              title={t.gate[gate][0]}
              text={t.gate[gate][1]}
              actions={
                <>
                  {offersOpenSettings(p.shell, !!p.onOpenSettings) ? (
                    <Button variant="secondary" student onClick={() => openSettings(gate)}>
                      {t.openSettings}
                    </Button>
                  ) : null}
                  <Button
                    variant="primary"
                    student
                    busy={recheck !== null}
                    busyLabel={t.rechecking}
                    onClick={() => {
                      setRecheck(gate);
                      media.retry();
                      p.onRecheckRules?.();
                    }}
                  >
                    {t.recheck}
                  </Button>
                </>
              }
            />
          ) : (
            <div className="dc-join">
              {p.joinError ? (
                p.joinError === 'server' ? (
                  <Alert kind="danger" title={t.joinErr} text={t.joinErrServer} actions={<Button variant="secondary" student onClick={join}>{t.retry}</Button>} />
                ) : (
                  <Alert kind="danger" title={t.joinErr} text={t.joinErrTry} steps={t.joinErrSteps} actions={<Button variant="secondary" student onClick={join}>{t.retry}</Button>} />
                )
              ) : null}
              <Button variant="primary" student block icon="ph-arrow-right" iconAfter busy={p.joining} busyLabel={t.joining} disabled={!armed} data-armed={armed ? '' : undefined} onClick={join}>
                {t.join}
              </Button>
              <p className="dc-note">{micNeedsFix(mic) ? t.noteFix : t.noteOk}</p>
            </div>
          )}
        </section>
      </div>
      {p.switchPrompt ? (
        <Dialog
          titleId="dc-switch-q"
          title={fill(t.switchQ, { device: clipText(p.switchPrompt.deviceLabel, DEVICE_NAME_MAX) })}
          text={t.switchText}
          actions={
            <>
              <Button variant="secondary" student onClick={p.onStay}>
                {t.stay}
              </Button>
              <Button variant="primary" student busy={p.switching} busyLabel={t.switching} onClick={p.onSwitch}>
                {t.switchGo}
              </Button>
            </>
          }
        >
          {p.switchError ? <Alert kind="danger" title={t.switchErr} /> : null}
        </Dialog>
      ) : null}
    </main>
  );
}
