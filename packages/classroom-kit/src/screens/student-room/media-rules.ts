// Which leaves of a media room count.

/** Whether a leave of the room of `token` is one (it had connected). */
export function leaveCounts(connectedToken: string | null, token: string | null): boolean {
  return token !== null && connectedToken === token;
}
