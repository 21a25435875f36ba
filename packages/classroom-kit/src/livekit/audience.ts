// Who may receive the student's own tracks. The SFU blocks every track for
// anyone missing from an explicit list, so while any rule is in force the
// plan is a list even before the guarded track exists: a track published
// later is then never received in the moment before the plan is applied
// again.

import { useEffect, useLayoutEffect } from 'react';
import { focusHolds, type StudentFocus } from '../logic/focus';

export interface AudienceScreen {
  readonly trackId: string;
  /** The teacher shows it to the class. */
  readonly open: boolean;
}

export interface AudienceState {
  /** Teacher and assistant ids. */
  readonly staff: ReadonlySet<string>;
  readonly screen: AudienceScreen | null;
  /** Classmates may receive the student's camera. */
  readonly peerCams: boolean;
}

export interface TrackPermission {
  readonly participantIdentity: string;
  readonly allowAll: boolean;
  readonly allowedTrackSids: string[];
}

export type AudiencePlan = { readonly allowAll: true } | { readonly allowAll: false; readonly permissions: TrackPermission[] };

export const DEFAULT_AUDIENCE: AudienceState = { staff: new Set(), screen: null, peerCams: true };

/** The teachers' watching connections. */
export const STAFF_PREFIX = 'staff:';
/** The teachers' camera-only view of a group room. */
export const CAM_PREFIX = 'cam:';

export function audiencePlan(
  state: AudienceState,
  remotes: readonly string[],
  ownTrackIds: readonly string[],
  ownCameraTrackId: string | null,
): AudiencePlan {
  const screenLock = state.screen !== null && !state.screen.open;
  const camViewer = remotes.some((id) => id.startsWith(CAM_PREFIX));
  if (!screenLock && state.peerCams && !camViewer) return { allowAll: true };

  const blocked = new Set<string>();
  if (screenLock && state.screen) blocked.add(state.screen.trackId);
  if (!state.peerCams && ownCameraTrackId) blocked.add(ownCameraTrackId);
  const rest = ownTrackIds.filter((id) => !blocked.has(id));

  const permissions = remotes.map((identity): TrackPermission => {
    if (state.staff.has(identity) || identity.startsWith(STAFF_PREFIX)) {
      return { participantIdentity: identity, allowAll: true, allowedTrackSids: [] };
    }
    if (identity.startsWith(CAM_PREFIX)) {
      return { participantIdentity: identity, allowAll: false, allowedTrackSids: ownCameraTrackId ? [ownCameraTrackId] : [] };
    }
    return { participantIdentity: identity, allowAll: false, allowedTrackSids: [...rest] };
  });
  return { allowAll: false, permissions };
}

/** What the plan needs of an SDK room. */
export interface AudienceRoom {
  readonly remoteParticipants: ReadonlyMap<string, { readonly identity: string }>;
  readonly localParticipant: {
    readonly trackPublications: ReadonlyMap<string, { readonly trackSid: string; readonly source: string }>;
    setTrackSubscriptionPermissions(allParticipantsAllowed: boolean, participantTrackPermissions?: TrackPermission[]): void;
  };
}

// One state per SDK room; it goes with the room.
const states = new WeakMap<object, AudienceState>();
// Rooms their hook has let go of: they are on their way out, and nothing may
// widen their plan in the moment before the disconnect lands.
const retired = new WeakSet<object>();

/** The room is being left: its plan stays as it is until it is gone. */
export function retireAudience(room: object): void {
  retired.add(room);
}

export function audienceOf(room: object): AudienceState {
  return states.get(room) ?? DEFAULT_AUDIENCE;
}

export function setAudience(room: AudienceRoom, change: Partial<AudienceState>): void {
  states.set(room, { ...audienceOf(room), ...change });
  reapplyAudience(room);
}

export function reapplyAudience(room: AudienceRoom): void {
  const local = room.localParticipant;
  const state = audienceOf(room);
  const pubs = [...local.trackPublications.values()];
  const camera = pubs.find((p) => p.source === 'camera')?.trackSid ?? null;
  // The screen's id is only known once it is published: under a screen lock
  // every own screen track stays off the classmates' lists whatever its id.
  const screenLock = state.screen !== null && !state.screen.open;
  const own = pubs.filter((p) => !(screenLock && (p.source === 'screen_share' || p.source === 'screen_share_audio'))).map((p) => p.trackSid);
  const plan = audiencePlan(
    state,
    [...room.remoteParticipants.values()].map((p) => p.identity),
    own,
    camera,
  );
  try {
    if (plan.allowAll) local.setTrackSubscriptionPermissions(true, []);
    else local.setTrackSubscriptionPermissions(false, plan.permissions);
  } catch {
    // Closed or reconnecting: the next publish applies it again.
  }
}

/** Classmates may receive the student's camera: the school allows it and no focus lock holds the class. */
export function peerCamsOf(peerCamsAllowed: boolean | undefined, focus: StudentFocus): boolean {
  return peerCamsAllowed !== false && !focusHolds(focus);
}

/**
 * The main room screen's camera rule; leaving the screen lets classmates see
 * the camera again. The rule is set as soon as the room object exists, before
 * it connects, and in a layout effect: the camera is switched on from a later
 * effect of the same commit at the earliest, so the first plan the camera
 * meets is already this one.
 */
export function usePeerCamAudience(room: AudienceRoom | null | undefined, staffIds: readonly string[], peerCamsAllowed: boolean): void {
  const staffKey = [...staffIds].sort().join('\n');
  useLayoutEffect(() => {
    if (!room || retired.has(room)) return;
    setAudience(room, { staff: new Set(staffKey ? staffKey.split('\n') : []), peerCams: peerCamsAllowed });
  }, [room, staffKey, peerCamsAllowed]);
  // A passive cleanup, so that the room's own hook has retired a room that is
  // being left (token change, unmount) before this runs.
  useEffect(() => {
    if (!room) return;
    return () => {
      if (!retired.has(room)) setAudience(room, { peerCams: true });
    };
  }, [room]);
}
