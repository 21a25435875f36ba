// The group room's part of the room screen: what the room hands the group
// room (its title, media, dock with the group's mic rule, signal and leave).

import type { ReactNode } from 'react';
import type { RoomView } from '../../livekit/useRoom';
import type { DockSlotProps, StudentRoomProps } from '../../room/props';
import type { HsMainLayerProps } from '../../room/student-group/HsMainLayer';
import { micLockOf } from './dock/dock-texts';
import { StudentDock } from './dock/StudentDock';
import type { RoomFlags } from './flags';

export interface GroupRoomInputs {
  p: StudentRoomProps;
  host: HTMLElement;
  flags: RoomFlags;
  room: RoomView;
  dock: DockSlotProps;
  signal: ReactNode;
  pills: ReactNode;
  /** The room's leave: its confirmation, or the focus-lock toast. */
  onLeave(): void;
}

export function groupRoomOf(i: GroupRoomInputs): NonNullable<HsMainLayerProps['groupRoom']> {
  const { p, flags, room, dock } = i;
  return {
    host: i.host,
    title: `${p.header.subjectName} · ${p.header.className}`,
    language: p.language,
    assistantId: p.assistant?.id ?? null,
    media: { flaky: flags.flaky, failed: flags.failed, local: room.local, remotes: room.remotes },
    ...(p.slots?.groupRoom ? { board: p.slots.groupRoom } : {}),
    // In a group room the group's lock wins; the class-wide lock does not apply.
    dock: ({ help, leave, micLocked }) => (
      <StudentDock {...dock} micLock={micLockOf(p.mic.myMic, true, micLocked)} leave={leave} inShell={false}>
        {help}
      </StudentDock>
    ),
    micOn: dock.media.mic.wanted,
    micOff: () => dock.media.mic.press(),
    signal: i.signal,
    pills: i.pills,
    onLeaveClass: i.onLeave,
    focusLocked: flags.locked,
    onLeaveBlocked: i.onLeave,
  };
}
