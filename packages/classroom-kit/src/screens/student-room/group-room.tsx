// The group room's part of the room screen: what the room hands the group
// room (its title, media, dock with the group's mic rule, signal and leave).

import { useMemo, useSyncExternalStore, type ReactNode } from 'react';
import type { GroupRouter } from '../../room/router/router';
import { groupGainOf } from '../../room/student-group/group-room-rules';
import type { RoomView } from '../../livekit/useRoom';
import type { DockSlotProps, StudentRoomProps } from '../../room/props';
import type { HsMainLayerProps } from '../../room/student-group/HsMainLayer';
import { micLockOf } from './dock/dock-texts';
import { StudentDock } from './dock/StudentDock';
import type { RoomFlags } from './flags';
import { studentShareInputOf } from '../../share/student';
import type { ShareViewGrant } from '../../room/main-share-view/main-share-view';
import type { ToastSpec } from './toast-slot';
import type { ChatStore } from '../../chat/store';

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
  toast(t: ToastSpec): void;
  onFollowing(on: boolean): void;
  /** The room's overlays for the group frame. */
  overlays: ReactNode;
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
    dock: ({ help, leave, micLocked, message }) => (
      <StudentDock {...dock} micLock={micLockOf(p.mic.myMic, true, micLocked)} leave={leave} message={message} inShell={false}>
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
    toast: i.toast,
    chat: (p.groups.chat as ChatStore | null | undefined) ?? null,
    onFollowing: i.onFollowing,
    watermark: p.watermark,
    overlays: i.overlays,
    follow: { slot: studentShareInputOf(p.share).slot, shareView: shareViewOf(p.share), url: p.connection?.url ?? null },
  };
}

function shareViewOf(share: unknown): (() => Promise<ShareViewGrant>) | null {
  const f = (share as { shareView?: unknown } | null)?.shareView;
  return typeof f === 'function' ? (f as () => Promise<ShareViewGrant>) : null;
}

/** In the group room: teammates quieter while a teacher speaks to all groups or a share is followed. */
export function useGroupGain(router: GroupRouter | null, inGroupRoom: boolean, following: boolean): ((identity: string) => number) | undefined {
  const broadcasting = useSyncExternalStore(router ? router.subscribe : NO_SUB, () => !!router?.getState().my?.broadcasting);
  return useMemo(() => (inGroupRoom ? (id: string) => groupGainOf(id, { broadcasting, following }) : undefined), [inGroupRoom, broadcasting, following]);
}

const NO_SUB = () => () => {};
