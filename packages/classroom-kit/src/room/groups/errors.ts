/** A refused or failed group command: the server's reason (e.g. GROUP_FULL), or null for network trouble. */
export class GroupActionError extends Error {
  constructor(readonly reason: string | null, message = reason ?? 'network') {
    super(message);
    this.name = 'GroupActionError';
  }
}

export function groupReasonOf(e: unknown): string | null {
  return e && typeof e === 'object' && typeof (e as { reason?: unknown }).reason === 'string' ? (e as { reason: string }).reason : null;
}
