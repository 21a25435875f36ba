// The class's media connection until the room screen hosts it: one media
// room per token, whose leaves go to the controller's `onLeft`. A room that
// never connected did not leave: a failed connect stays failed (the school's
// media server is unreachable) instead of asking for new tokens in a loop.
// The camera rule (staff always, classmates only when the school and the
// focus lock allow) is on the room before its first publish; the class's
// sound plays, with "Phát lại" when autoplay is blocked; the screen stays
// awake while in class.

import { useCallback, useEffect, useRef } from 'react';
import { peerCamsOf, usePeerCamAudience } from '@moravine/classroom-kit/livekit/audience';
import { useRoom } from '@moravine/classroom-kit/livekit/useRoom';
import type { LeaveReason } from '@moravine/classroom-kit/livekit/useRoom';
import { useWakeLock } from '@moravine/classroom-kit/livekit/useWakeLock';
import { RoomLanguageScope } from '@moravine/classroom-kit/i18n/index';
import { RoomSound } from '@moravine/classroom-kit/screens/index';
import type { StudentRoomProps } from '@moravine/classroom-kit/room/props';

/** Whether a leave of the room of `token` is one (it had connected). */
export function leaveCounts(connectedToken: string | null, token: string | null): boolean {
  return token !== null && connectedToken === token;
}

export type ClassMediaProps = Pick<
  StudentRoomProps,
  'connection' | 'media' | 'onLeft' | 'lostHint' | 'language' | 'teacher' | 'assistant' | 'peerCamsAllowed' | 'focus'
>;

export function ClassMedia({ props }: { props: ClassMediaProps }) {
  const token = props.connection?.token ?? null;
  const connectedToken = useRef<string | null>(null);
  const tokenRef = useRef(token);
  tokenRef.current = token;
  const { onLeft } = props;
  const left = useCallback(
    (reason: LeaveReason, lostSince?: number) => {
      if (leaveCounts(connectedToken.current, tokenRef.current)) onLeft(reason, lostSince);
    },
    [onLeft],
  );
  const room = useRoom(props.connection, props.media, left, undefined, props.lostHint);
  useEffect(() => {
    if (room.state === 'connected' || room.state === 'reconnecting') connectedToken.current = token;
  }, [room.state, token]);
  const staff = [props.teacher?.id, props.assistant?.id].filter((id): id is string => !!id);
  // After `useRoom`: a room being left is retired by its hook before this one lets go.
  usePeerCamAudience(room.lk, staff, peerCamsOf(props.peerCamsAllowed, props.focus));
  useWakeLock(room.state === 'connected' || room.state === 'reconnecting');
  return (
    <section className="room-media" data-media={room.state} data-part="class-media">
      <RoomLanguageScope language={props.language}>
        <RoomSound view={room} />
      </RoomLanguageScope>
    </section>
  );
}
