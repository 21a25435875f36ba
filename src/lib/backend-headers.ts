// The headers every request to the school's backend carries: who asks
// (token and device key, read from the shell bridge in parallel) and a
// fresh request id.

import { getDeviceKey, getToken } from './shell';
import { newRequestId, REQUEST_ID_HEADER } from './request-id';

export interface HeaderSources {
  token(): Promise<string | null>;
  deviceKey(): Promise<string | null>;
}

export const shellHeaderSources: HeaderSources = {
  token: getToken,
  deviceKey: () => getDeviceKey().catch(() => null),
};

/** `X-Requested-With`, a new `X-Request-ID`, and `Authorization` / `X-Moravine-Device` when known. */
export async function backendHeaders(src: HeaderSources): Promise<Record<string, string>> {
  const [token, device] = await Promise.all([src.token().catch(() => null), src.deviceKey().catch(() => null)]);
  const headers: Record<string, string> = { 'X-Requested-With': 'moravine', [REQUEST_ID_HEADER]: newRequestId() };
  if (token) headers.Authorization = `Bearer ${token}`;
  if (device) headers['X-Moravine-Device'] = device;
  return headers;
}
