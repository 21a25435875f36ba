// One person's share as a hook: the `OwnShare` of the room, its state, and
// the screen audience written into the room's one audience state.

import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { Track } from 'livekit-client';
import { setAudience, type AudienceRoom } from '../livekit/audience';
import type { SdkRoom, SdkTrack } from '../livekit/room-sdk';
import { platformDisplayMedia, realTimers, type DisplayMedia } from './capture';
import type { ShareBackend, ShareEvent, ShareNotice, ShareSlot, Surface } from './model';
import { OwnShare, type OwnShareState } from './own-share';

export interface ScreenShareInput {
  room: SdkRoom | null;
  backend: ShareBackend | null;
  me: string;
  /** Staff shares name their source in the track name; a student's never does. */
  staff: boolean;
  slot: ShareSlot | null;
  event: ShareEvent | null;
  notice(n: ShareNotice): void;
  callOf(sharerId: string, slot: ShareSlot | null): string | null;
  pickSurface?(surface: Surface): void;
  guardTitle?: string;
  displayMedia?: DisplayMedia | null;
}

export interface ScreenShare extends OwnShareState {
  share: OwnShare;
  start(opts?: { surface?: Surface }): void;
  stop(): void;
  dismissProblem(): void;
  /** Own share: the published track while it is this share; others: their received screen. */
  trackOf(slot: ShareSlot | null): SdkTrack | MediaStreamTrack | null;
}

export function useScreenShare(input: ScreenShareInput): ScreenShare {
  const latest = useRef(input);
  latest.current = input;
  const share = useMemo(
    () =>
      new OwnShare({
        me: input.me,
        room: () => latest.current.room,
        backend: () => latest.current.backend,
        displayMedia: input.displayMedia === undefined ? platformDisplayMedia() : input.displayMedia,
        pickSurface: (s) => latest.current.pickSurface?.(s),
        guardTitle: () => latest.current.guardTitle,
        audience: (screen) => {
          const room = latest.current.room;
          if (room) setAudience(room as unknown as AudienceRoom, { screen });
        },
        timers: realTimers,
        notice: (n) => latest.current.notice(n),
        slot: () => latest.current.slot,
        event: () => latest.current.event,
        callOf: (id, slot) => latest.current.callOf(id, slot),
        ...(input.staff ? { trackName: (l: { key: string; name?: string }) => `${l.key}|${l.name ?? ''}` } : {}),
      }),
    // One share per person and room: a new media room (new token) starts afresh.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [input.me, input.room],
  );
  useEffect(() => () => share.dispose(), [share]);
  const state = useSyncExternalStore(share.subscribe, share.getState);
  return {
    ...state,
    share,
    start: (opts) => void share.start(opts),
    stop: share.stop,
    dismissProblem: share.dismissProblem,
    trackOf: (slot) => {
      if (!slot) return null;
      if (slot.sharerId === input.me) return state.mine?.shareId === slot.shareId ? state.track : null;
      const pub = input.room?.remoteParticipants.get(slot.sharerId)?.getTrackPublication(Track.Source.ScreenShare);
      return pub?.track ?? null;
    },
  };
}
