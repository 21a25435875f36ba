// An own star event from the channel, when it is one the room can announce:
// a star id, a numeric change and one of the five reasons.

import { isStarReason, type StarEvent } from '@moravine/classroom-kit/room/activities/index';

export function starEventOf(e: { starId: string | null; reason: string; delta: number }, seq: number): StarEvent | null {
  if (!e.starId || typeof e.delta !== 'number' || !Number.isFinite(e.delta) || !isStarReason(e.reason)) return null;
  return { seq, starId: e.starId, delta: e.delta, reason: e.reason };
}
