// The one bar of controls under every student room screen: the "allow"
// band while a media button waits, the mic (or the locked mic), the camera,
// the middle controls given as children, the extras (classmates, the young
// bands' message button), then the leave control.

import { useRef, type ReactNode } from 'react';
import type { UiLevel } from '../../../board/screens/levels';
import { DockToggle } from '../../../components/dock-toggle';
import { Icon } from '../../../components/icon';
import { ToolButton } from '../../../components/tool-button';
import { SELF_KEYS } from '../../../components/self-keys';
import type { Lookup } from '../../../i18n/language';
import type { ParticipantView } from '../../../livekit/useRoom';
import { blockedHintKey, type MicLock } from './dock-texts';
import { LeaveControl } from './LeaveControl';
import { LockedMic } from './LockedMic';
import type { MediaButton, MediaButtons } from './use-media-buttons';
import { useRovingToolbar } from './roving-toolbar';
import './dock.css';

export interface DockClassmates {
  shown: boolean;
  toggle(): void;
}

export interface DockMessage {
  unread: number;
  panelOpen: boolean;
  toggle(): void;
}

export interface StudentDockProps {
  /** The mic and camera state and presses, shared with the palette and the keys. */
  media: MediaButtons;
  inRoom: boolean;
  me: ParticipantView | null;
  /** Focus is locked. */
  locked: boolean;
  /** Told when the mic is pressed on; the room passes it to `useMediaButtons`, which presses. */
  onMicTry?: () => void;
  onLeaveBlocked?: () => void;
  onLeaveAsk(): void;
  raised: boolean;
  onAskTeacher?: () => void;
  /** The class level, for tier texts. */
  level: UiLevel;
  micLock: MicLock | null;
  micLockQuiet?: boolean;
  micTip?: ReactNode;
  speaking?: { live: boolean; liveLabel: boolean };
  mediaIconOnly: boolean;
  /** Key hints on the media buttons. */
  mediaKeys: boolean;
  /** A replacement leave control (the group room's leave menu). */
  leave?: ReactNode;
  /** The classmates toggle, when offered. */
  classmates?: DockClassmates | null;
  /** The message button of the young bands, when shown. */
  message?: DockMessage | null;
  inShell: boolean;
  t: Lookup;
  tier: Lookup;
  children?: ReactNode;
}

export function StudentDock(p: StudentDockProps) {
  const { t, tier } = p;
  const bar = useRef<HTMLDivElement>(null);
  useRovingToolbar(bar);
  const toggle = (b: MediaButton, speaking: string | null) => (
    <DockToggle
      kind={b.kind}
      state={b.state}
      iconOnly={p.mediaIconOnly}
      keys={p.mediaKeys ? SELF_KEYS[b.kind] : null}
      student
      texts={{ name: t(b.kind), on: t('on'), off: t('off'), turningOn: t('turningOn'), blocked: t(blockedHintKey(b.kind, p.level, p.inShell)), speaking }}
      onPress={b.press}
    />
  );
  const extras = [
    p.classmates ? (
      <ToolButton key="cams" part="dock-classmates" icon={p.classmates.shown ? 'ph-eye-slash' : 'ph-users'} label={t(p.classmates.shown ? 'camsHide' : 'camsShowShort')} student pressed={p.classmates.shown} onClick={p.classmates.toggle} />
    ) : null,
    p.message ? (
      <ToolButton
        key="msg"
        part="dock-message"
        icon="ph-chat-circle"
        label={t('hsMessage')}
        student
        badge={p.message.panelOpen ? null : p.message.unread}
        a11yLabel={!p.message.panelOpen && p.message.unread > 0 ? t('hsMessageN', { n: p.message.unread }) : undefined}
        expanded={p.message.panelOpen}
        onClick={p.message.toggle}
      />
    ) : null,
  ].filter(Boolean);
  return (
    <div className="room-dock-box" data-part="student-dock">
      {p.media.permHint ? (
        <div className="room-dock-hint" role="status" data-part="perm-hint">
          <Icon name="ph-info" small />
          <span>{t('permAskHint')}</span>
        </div>
      ) : null}
      <div ref={bar} className="room-dock-bar" role="toolbar" aria-label={t('toolbar')}>
        {p.micLock ? (
          <LockedMic lock={p.micLock} quiet={p.micLockQuiet} t={t} tier={tier} iconOnly={p.mediaIconOnly} student />
        ) : (
          p.micTip ? (
            // The bubble points at the mic.
            <span className="room-dock-media">
              {toggle(p.media.mic, p.speaking?.live && p.speaking.liveLabel ? t('speakingNow') : null)}
              {p.micTip}
            </span>
          ) : (
            toggle(p.media.mic, p.speaking?.live && p.speaking.liveLabel ? t('speakingNow') : null)
          )
        )}
        {toggle(p.media.cam, null)}
        <span className="room-dock-sep" aria-hidden="true" />
        {p.children}
        {extras.length ? (
          <>
            {p.children ? <span className="room-dock-sep" aria-hidden="true" /> : null}
            {extras}
          </>
        ) : null}
        {p.children || extras.length ? <span className="room-dock-sep" aria-hidden="true" /> : null}
        {p.leave ?? <LeaveControl locked={p.locked} raised={p.raised} tier={tier} onLeaveAsk={p.onLeaveAsk} onLeaveBlocked={p.onLeaveBlocked} onAskTeacher={p.onAskTeacher} />}
      </div>
    </div>
  );
}
