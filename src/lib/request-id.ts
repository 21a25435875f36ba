// The request identifier every call to the school's backend carries, so a
// request can be found in the server's logs.

export const REQUEST_ID_HEADER = 'X-Request-ID';

/** "w-" and 32 lower-case hex digits from 16 random bytes. */
export function newRequestId(random: { getRandomValues(b: Uint8Array): unknown } = globalThis.crypto): string {
  const bytes = new Uint8Array(16);
  random.getRandomValues(bytes);
  let hex = '';
  for (const b of bytes) hex += b.toString(16).padStart(2, '0');
  return `w-${hex}`;
}

/** A copy of the headers with a fresh request id. */
export function withRequestId(headers: Record<string, string> = {}): Record<string, string> {
  return { ...headers, [REQUEST_ID_HEADER]: newRequestId() };
}
