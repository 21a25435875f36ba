// Small parts of the room screens: the focus pill, the notice band, the
// reconnect veil, the toast line, the teacher's tile, the network signal,
// the leave button and the work tabs.

import type { ReactNode } from 'react';
import { Button } from '../../components/button';
import { Icon } from '../../components/icon';
import { SignalBars } from '../../components/signal-bars';
import { Spinner } from '../../components/spinner';
import { StatusPill } from '../../components/status-pill';
import { Toast } from '../../components/toast';
import { Confetti } from './confetti';
import { TrackVideo } from '../../livekit/media';
import type { ParticipantView } from '../../livekit/useRoom';
import type { StudentFocus } from '../../logic/focus';
import type { Lookup } from '../../i18n/language';
import type { Band } from './band';
import type { HostKind } from '../../logic/mic';

export function FocusPill({ focus, t }: { focus: StudentFocus; t: Lookup }) {
  if (focus === 'locking') return <StatusPill tone="accent" busy>{t('focusLockingHs')}</StatusPill>;
  if (focus === 'on') return <StatusPill tone="accent" icon="ph-lock">{t('focusBar')}</StatusPill>;
  if (focus === 'unlockedOffline') return <StatusPill tone="warning" icon="ph-warning">{t('focusOfflineUnlocked')}</StatusPill>;
  return null;
}

export function NoticeBand({ band, tier, who }: { band: Band | null; tier: (k: string, o?: Record<string, unknown>) => string; who: string }) {
  if (!band) return null;
  const icon = band.key === 'hostBannerGone' ? 'ph-door-open' : band.key.startsWith('host') ? 'ph-wifi-slash' : band.kind === 'warn' ? 'ph-warning' : 'ph-info';
  return (
    <div className="room-band" role="status" data-part="room-band" data-band={band.key} data-kind={band.kind}>
      <Icon name={icon} className="room-band-icon" />
      <span className="room-band-text">
        {band.key === 'focusRejoined' ? tier(band.key, { t: band.t }) : tier(band.key, { who })}
        {band.key === 'mediaDown' ? <span className="room-band-sub">{tier(band.text)}</span> : null}
      </span>
    </div>
  );
}

export function Veil({ text, place }: { text: string; place?: 'board' | 'overlay' }) {
  return (
    <div className="room-veil" data-part="room-veil" data-place={place} role="status">
      <Spinner />
      <p className="room-veil-text">{text}</p>
    </div>
  );
}

export interface ToastLineProps {
  text: ReactNode | null;
  icon?: string;
  kind?: 'info' | 'warn';
  pop?: boolean;
  /** A burst of confetti over it (the welcome). */
  confetti?: boolean;
  action?: { label: ReactNode; onClick: () => void };
}

/** Always on the page (a live region present before its text changes is read out), drawn while a toast is up. */
export function ToastLine({ text, icon, kind, pop, confetti, action }: ToastLineProps) {
  return (
    <div className="room-toast" data-part="room-toast-slot" data-shown={text != null ? '' : undefined}>
      {confetti && text != null ? <Confetti /> : null}
      <Toast icon={icon ?? 'ph-check-circle'} kind={kind} pop={pop} action={text != null ? action : undefined}>
        <span data-part="room-toast">{text ?? ''}</span>
      </Toast>
    </div>
  );
}

export function NetSignal({ level }: { level: ParticipantView['quality'] }) {
  return (
    <span className="room-signal" data-part="net-signal" data-level={level ?? ''}>
      <SignalBars level={level ?? 3} busy={level === null} />
    </span>
  );
}

export interface TeacherTileProps {
  name: string;
  view: ParticipantView | null;
  /** The host tag while the lead teacher is lost. */
  host: HostKind | null;
  hostText: { lost: string; sub: string | null };
}

export function TeacherTile({ name, view, host, hostText }: TeacherTileProps) {
  const video = view?.videoTrack ?? null;
  return (
    <figure className="room-tile" data-part="teacher-tile" data-speaking={view?.speaking && !host ? '' : undefined} data-video={video ? '' : undefined}>
      <TrackVideo track={video} className="room-tile-video" />
      {!video ? (
        <span className="room-tile-empty">
          <Icon name="ph-graduation-cap" />
        </span>
      ) : null}
      <figcaption className="room-tile-name truncate" title={name}>
        {name}
      </figcaption>
      {host ? (
        <span className="room-tile-tag" data-part="host-tag" data-kind={host}>
          <Icon name={host === 'teacherGone' ? 'ph-door-open' : 'ph-wifi-slash'} className="room-band-icon" />
          <span>
            {hostText.lost}
            {hostText.sub ? <span className="room-band-sub">{hostText.sub}</span> : null}
          </span>
        </span>
      ) : null}
    </figure>
  );
}

export function LeaveButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <Button variant="secondary" student icon="ph-sign-out" data-part="leave" onClick={onClick}>
      {label}
    </Button>
  );
}

export { WorkTabs, type WorkTabsProps } from './WorkTabs';
