// The stage screen: the title and status cluster, the notice band, the
// teacher's tile with the camera column beside it, the dock underneath, and
// the reconnect veil over it all while the connection is flaky. The
// session's watermark lies over the stage from the start (before any video),
// under the toasts, the dock and the reaction cards.

import { memo, type ReactNode } from 'react';
import { RoomTitle } from '../../components/RoomPanels';
import { RoomSignalView } from '../../components/RoomParts';
import { Watermark } from '../../components/RoomFocus';
import type { RoomSignal } from '../../logic/room-signal';
import type { ParticipantView } from '../../livekit/useRoom';
import type { StudentFocus } from '../../logic/focus';
import type { Lookup } from '../../i18n/language';
import type { HostKind } from '../../logic/mic';
import type { DockSlotProps, StudentRoomSlots } from '../../room/props';
import type { Band } from './band';
import { FocusPill, LeaveButton, NetSignal, NoticeBand, TeacherTile, Veil } from './parts';

export interface StageScreenProps {
  hidden: boolean;
  subjectName: string;
  className: string;
  teacherName: string;
  /** The lesson's times, in school time. */
  times: string;
  focus: StudentFocus;
  t: Lookup;
  tier(key: string, o?: Record<string, unknown>): string;
  band: Band | null;
  who: string;
  veilText: string | null;
  teacher: ParticipantView | null;
  host: HostKind | null;
  /** Null when media failed: no signal is drawn. */
  signal: ParticipantView['quality'] | 'none';
  /** The signal with the fallback and flags taken into account; when given it is drawn instead of `signal`. */
  net?: RoomSignal;
  slots: StudentRoomSlots | undefined;
  /** The session's watermark text, or null. */
  watermark?: string | null;
  /** The media below is still loading. */
  mediaLoading?: boolean;
  leaveLabel: string;
  onLeave(): void;
  /** What the dock slot draws the dock from. */
  dock?: DockSlotProps;
  children?: ReactNode;
}

export function hostTextsOf(host: HostKind | null, t: Lookup, who: string): { lost: string; sub: string | null } {
  if (host === 'teacherGone') return { lost: t('hostBannerGone'), sub: null };
  return { lost: t('hostTileLost', { who }), sub: host === 'assistantHolds' ? t('hostTileTa') : t('hostTileGo') };
}

const hostTexts = (p: StageScreenProps) => hostTextsOf(p.host, p.t, p.who);

export const StageScreen = memo(function StageScreen(p: StageScreenProps) {
  return (
    <section className="room-screen room-stage" data-screen="S25" data-hidden={p.hidden ? "" : undefined} aria-hidden={p.hidden || undefined} inert={p.hidden || undefined}>
      <header className="room-head kit-topbar" data-part="class-header">
        <RoomTitle subjectName={p.subjectName} className={p.className} sub={`${p.teacherName} · ${p.times}`} />
        <div className="room-status" data-part="status-cluster">
          {p.slots?.pills?.()}
          <FocusPill focus={p.focus} t={p.t} />
          {p.slots?.stars?.()}
          {p.net ? <RoomSignalView signal={p.net} t={p.t} /> : p.signal !== 'none' ? <NetSignal level={p.signal} /> : null}
        </div>
      </header>
      <div className="room-notice">{p.veilText ? null : <NoticeBand band={p.band} tier={p.tier} who={p.who} />}</div>
      <div className="room-stage-body">
        {/* The people part, when filled, draws the big tile too. */}
        {p.slots?.people ? <div className="room-people">{p.slots.people()}</div> : <TeacherTile name={p.teacherName} view={p.teacher} host={p.host} hostText={hostTexts(p)} />}
        <Watermark text={p.watermark} sending={p.mediaLoading} />
      </div>
      <footer className="room-dock" data-part="dock">
        {p.slots?.dock ? p.slots.dock({ onLeave: p.onLeave, dock: p.dock! }) : <LeaveButton label={p.leaveLabel} onClick={p.onLeave} />}
      </footer>
      {p.veilText ? <Veil text={p.veilText} /> : null}
      {p.children}
    </section>
  );
});
