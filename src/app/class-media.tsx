// The class's media connection until the room screen hosts it: one media
// room per token, whose leaves go to the controller's `onLeft`. A room that
// never connected did not leave: a failed connect stays failed (the school's
// media server is unreachable) instead of asking for new tokens in a loop.

import { useCallback, useEffect, useRef } from 'react';
import { useRoom } from '@moravine/classroom-kit/livekit/room';
import type { LeaveReason } from '@moravine/classroom-kit/livekit/room';
import type { StudentRoomProps } from '@moravine/classroom-kit/room/props';

/** Whether a leave of the room of `token` is one (it had connected). */
export function leaveCounts(connectedToken: string | null, token: string | null): boolean {
  return token !== null && connectedToken === token;
}

export function ClassMedia({ props }: { props: Pick<StudentRoomProps, 'connection' | 'media' | 'onLeft' | 'lostHint'> }) {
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
  return <span hidden data-media={room.state} />;
}
