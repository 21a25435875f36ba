// Signed object-storage addresses: a GET to read an object and a PUT to send
// its bytes, each good until its expiry and only for what it names (the
// method, the object and, for a PUT, the content type). The key is random
// per process: an address never outlives the server that made it.

import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';
import { otherLoopback, withoutCors } from './no-cors';

export const OBJECTS_PATH = '/edu/assets/';
export const UPLOADS_PATH = '/edu/uploads/';
/** Reading addresses live at least this long. */
export const GET_URL_MS = 15 * 60_000;
/** Upload addresses live at least this long. */
export const PUT_URL_MS = 10 * 60_000;
/**
 * Expiries are rounded up to this step, so the same object asked for twice
 * within it gets the very same address (a cached image stays cached).
 */
export const URL_STEP_MS = 60_000;

const KEY = randomBytes(32);

function mac(method: 'GET' | 'PUT', objectId: string, exp: number, contentType: string): string {
  return createHmac('sha256', KEY).update(`${method}\n${objectId}\n${exp}\n${contentType}`).digest('base64url');
}

function expiryOf(now: number, lifeMs: number): number {
  return Math.ceil((now + lifeMs) / URL_STEP_MS) * URL_STEP_MS;
}

export function signedGetUrl(base: string, objectId: string, now: number): string {
  const exp = expiryOf(now, GET_URL_MS);
  if (withoutCors(objectId)) base = otherLoopback(base);
  return `${base}${OBJECTS_PATH}${encodeURIComponent(objectId)}?exp=${exp}&sig=${mac('GET', objectId, exp, '')}`;
}

export function signedPutUrl(base: string, objectId: string, contentType: string, now: number): string {
  const exp = expiryOf(now, PUT_URL_MS);
  return `${base}${UPLOADS_PATH}${encodeURIComponent(objectId)}?exp=${exp}&sig=${mac('PUT', objectId, exp, contentType)}`;
}

export type SignatureCheck = 'ok' | 'bad' | 'expired';

/** Whether the query signs this request; a forged address is "bad" whatever its expiry. */
export function checkSignature(method: 'GET' | 'PUT', objectId: string, query: URLSearchParams, now: number, contentType = ''): SignatureCheck {
  const expText = query.get('exp') ?? '';
  const sig = query.get('sig') ?? '';
  if (!/^\d{1,16}$/.test(expText)) return 'bad';
  const exp = Number(expText);
  const want = Buffer.from(mac(method, objectId, exp, contentType));
  const got = Buffer.from(sig);
  if (got.length !== want.length || !timingSafeEqual(got, want)) return 'bad';
  return now >= exp ? 'expired' : 'ok';
}
