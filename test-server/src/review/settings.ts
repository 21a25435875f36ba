// What a test sets about a lesson's review: how long its signed addresses
// live and whether its record is still being assembled.

import { HttpError } from '../http-util';
import type { World } from '../world';

/** A review address lives at most this long. */
export const REVIEW_URL_MAX_MS = 300_000;

export interface ReviewSettings {
  urlLifeMs: number;
  /** Sessions whose record (head and tabs) answers RECORD_NOT_READY. */
  building: Set<string>;
}

const bySession = new WeakMap<World, ReviewSettings>();

export function reviewSettings(world: World): ReviewSettings {
  let s = bySession.get(world);
  if (!s) {
    s = { urlLifeMs: REVIEW_URL_MAX_MS, building: new Set() };
    bySession.set(world, s);
  }
  return s;
}

/** `POST /__test/room/{session}/review` {urlLifeSeconds?, building?}: answers the settings now in force. */
export function controlReview(world: World, sessionId: string, body: Record<string, unknown>): { urlLifeSeconds: number; building: boolean } {
  const s = reviewSettings(world);
  if (body.urlLifeSeconds !== undefined) {
    const n = body.urlLifeSeconds;
    if (typeof n !== 'number' || !Number.isFinite(n) || n <= 0 || n > REVIEW_URL_MAX_MS / 1000) throw new HttpError(400, 'urlLifeSeconds must be within 1..300');
    s.urlLifeMs = n * 1000;
  }
  if (body.building !== undefined) {
    if (typeof body.building !== 'boolean') throw new HttpError(400, 'building must be true or false');
    if (body.building) s.building.add(sessionId);
    else s.building.delete(sessionId);
  }
  return { urlLifeSeconds: s.urlLifeMs / 1000, building: s.building.has(sessionId) };
}
