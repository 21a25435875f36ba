// What the people part reads of the room's records that other features
// fill (stars from the activities, the plain share, the chat's private
// threads). Each is read only for what it offers: a feature not there yet
// simply draws nothing of its own.

import type { SdkTrack } from '../../../livekit/room-sdk';

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object';

/** `activities.starsOf(accountId)`: the stars a student has in this lesson. */
export function starsReaderOf(activities: unknown): (id: string) => number {
  const f = isObj(activities) ? activities.starsOf : null;
  return typeof f === 'function' ? (id) => Number((f as (id: string) => unknown)(id)) || 0 : () => 0;
}

/** `activities.overlayUp`: a quick check or a quiz covers the board. */
export function overlayUpOf(activities: unknown): boolean {
  return isObj(activities) && activities.overlayUp === true;
}

export interface PlainShare {
  /** Who shares. */
  identity: string;
  track: SdkTrack | null;
}

/** `share.plain`: the teacher's plain screen share on the stage. */
export function plainShareOf(share: unknown): PlainShare | null {
  const s = isObj(share) ? share.plain : null;
  if (!isObj(s) || typeof s.identity !== 'string') return null;
  return { identity: s.identity, track: (s.track as SdkTrack | undefined) ?? null };
}

export interface DirectThreads {
  /** A private thread with this person is allowed. */
  can(id: string): boolean;
  /** Opens the chat panel on that thread. */
  open(id: string): void;
}

/** `chat.canDm(id)` and `chat.openDm(id)` of the chat store. */
export function directThreadsOf(chat: unknown): DirectThreads {
  const c = isObj(chat) ? chat : {};
  const can = typeof c.canDm === 'function' ? (c.canDm as (id: string) => unknown) : null;
  const open = typeof c.openDm === 'function' ? (c.openDm as (id: string) => void) : null;
  return { can: (id) => !!(can && open && can.call(chat, id)), open: (id) => open?.call(chat, id) };
}

/** Staff tiles carry a menu by the band's rules (every band but the youngest). */
export { hasTileMenu } from '../../../logic/age-band';
