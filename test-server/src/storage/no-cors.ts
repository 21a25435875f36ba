// Objects the store serves without CORS headers, the way a picture from
// another origin reaches the page: a canvas it is drawn on can no longer be
// read. Their addresses name the other loopback host, so that the page
// really meets them as another origin's.

const ids = new Set<string>();

export const serveWithoutCors = (objectId: string): void => void ids.add(objectId);
export const withoutCors = (objectId: string): boolean => ids.has(objectId);

/** The same server under the loopback name the client did not use (127.0.0.1 and localhost). */
export function otherLoopback(base: string): string {
  const u = new URL(base);
  if (u.hostname === '127.0.0.1') u.hostname = 'localhost';
  else if (u.hostname === 'localhost') u.hostname = '127.0.0.1';
  else return base;
  return u.origin;
}
