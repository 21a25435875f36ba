// The lesson's media connection, owned by the room: one media room per
// token, whose leaves go to the controller's `onLeft`. A room that never
// connected did not leave: a failed connect stays failed (the school's media
// server is unreachable) instead of asking for new tokens in a loop. The
// camera rule (staff always, classmates only when the school and the focus
// lock allow) is on the room before its first publish; the screen stays
// awake while in the room. The class's sound plays from `RoomMediaPart`,
// with "Phát lại" when autoplay is blocked.

import { useCallback, useEffect, useRef } from 'react';
import { peerCamsOf, usePeerCamAudience } from '../../livekit/audience';
import { useRoom, type LeaveReason, type RoomView, type VideoGateInput } from '../../livekit/useRoom';
import { useWakeLock } from '../../livekit/useWakeLock';
import { RoomLanguageScope } from '../../i18n/language';
import { RoomSound } from '../room-sound';
import type { StudentRoomProps } from '../../room/props';

import { leaveCounts } from './media-rules';

export { leaveCounts };

export type RoomMediaProps = Pick<
  StudentRoomProps,
  'connection' | 'media' | 'onLeft' | 'lostHint' | 'language' | 'teacher' | 'assistant' | 'peerCamsAllowed' | 'focus'
>;

/** `receiveVideo` is the screen's video gate, applied after every render (absent: every camera). */
export function useRoomMedia(props: RoomMediaProps, receiveVideo?: VideoGateInput): RoomView {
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
  const room = useRoom(props.connection, props.media, left, receiveVideo, props.lostHint);
  useEffect(() => {
    if (room.state === 'connected' || room.state === 'reconnecting') connectedToken.current = token;
  }, [room.state, token]);
  const staff = [props.teacher?.id, props.assistant?.id].filter((id): id is string => !!id);
  // After `useRoom`: a room being left is retired by its hook before this one lets go.
  usePeerCamAudience(room.lk, staff, peerCamsOf(props.peerCamsAllowed, props.focus));
  useWakeLock(room.state === 'connected' || room.state === 'reconnecting');
  return room;
}

/** The media part on the page: its state for tests and tools, and the class's sound. */
export function RoomMediaPart({ view, language, gain }: { view: RoomView; language: StudentRoomProps['language']; gain?: ((identity: string) => number) | undefined }) {
  return (
    <section className="room-media" data-media={view.state} data-part="class-media">
      <RoomLanguageScope language={language}>
        <RoomSound view={view} {...(gain ? { gain } : {})} />
      </RoomLanguageScope>
    </section>
  );
}

/** The media connection alone, with its sound. */
export function RoomMedia({ props }: { props: RoomMediaProps }) {
  const view = useRoomMedia(props);
  return <RoomMediaPart view={view} language={props.language} />;
}
