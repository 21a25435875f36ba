// Objects the store serves without CORS headers, the way a picture from
// another origin reaches the page: it draws, but a canvas it is drawn on
// can no longer be read.

const ids = new Set<string>();

export const serveWithoutCors = (objectId: string): void => void ids.add(objectId);
export const withoutCors = (objectId: string): boolean => ids.has(objectId);
