// The share slot's data as the kit reads it: the slot of a session read, the
// realtime slot events, the first GraphQL error of a refused start, and the
// stage of a board read; and the backend the student's share calls.

import { CombinedGraphQLErrors } from '@apollo/client/errors';
import type { ShareBackend, ShareEvent, ShareSlot, ShareStartError, ShareStopReason, StageRef } from '@moravine/classroom-kit/share/model';

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object';
const str = (v: unknown): string | null => (typeof v === 'string' ? v : null);

const ROLES = new Set(['MAIN_TEACHER', 'ASSISTANT', 'STUDENT']);
const REASONS = new Set<ShareStopReason>(['STOPPED_BY_SELF', 'STOPPED_BY_TEACHER', 'TAKEN_OVER', 'PERMISSION_OFF', 'ENDED']);

/** The session's `screenShare` with its `shareVersion`; null when the slot is free. */
export function shareSlotOf(session: unknown): ShareSlot | null {
  if (!isObj(session) || !isObj(session.screenShare)) return null;
  const s = session.screenShare;
  const person = isObj(s.person) ? s.person : {};
  const shareId = str(s.shareId);
  const sharerId = str(person.id);
  if (!shareId || !sharerId) return null;
  const version = session.shareVersion;
  return {
    shareId,
    sharerId,
    sharerName: str(person.fullName) ?? '',
    sharerGender: person.gender === 'MALE' || person.gender === 'FEMALE' ? person.gender : null,
    role: (ROLES.has(String(s.role)) ? s.role : 'STUDENT') as ShareSlot['role'],
    startedAt: str(s.startedAt) ?? '',
    ...(typeof version === 'number' && Number.isFinite(version) ? { version } : {}),
  };
}

/** A `screenshare.changed` message, else null (no share id, another state, no numeric version). */
export function shareEventOf(m: unknown): ShareEvent | null {
  if (!isObj(m)) return null;
  const shareId = str(m.share_id);
  const state = m.state;
  const version = m.share_version;
  if (!shareId || (state !== 'STARTED' && state !== 'STOPPED') || typeof version !== 'number' || !Number.isFinite(version)) return null;
  return {
    shareId,
    sharerId: str(m.sharer_account_id) ?? '',
    state,
    reason: REASONS.has(m.reason as ShareStopReason) ? (m.reason as ShareStopReason) : null,
    version,
  };
}

function firstExtensions(e: unknown): Record<string, unknown> {
  const errors = CombinedGraphQLErrors.is(e) ? e.errors : isObj(e) && Array.isArray(e.errors) ? (e.errors as unknown[]) : null;
  const first = errors?.[0];
  return isObj(first) && isObj(first.extensions) ? first.extensions : {};
}

/** The refusal of a start from the first GraphQL error's extensions. */
export function shareStartError(e: unknown): ShareStartError {
  const x = firstExtensions(e);
  const out: ShareStartError = { code: str(x.reason) ?? str(x.code) ?? '' };
  if (typeof x.sharerName === 'string') out.sharerName = x.sharerName;
  if (typeof x.sharerGivenName === 'string') out.sharerGivenName = x.sharerGivenName;
  if (typeof x.sharerIsStudent === 'boolean') out.sharerIsStudent = x.sharerIsStudent;
  return out;
}

/** A board read's stage: a screen with a share id shows that share; otherwise its board. */
export function stageRefOf(stage: unknown): StageRef | null {
  if (!isObj(stage)) return null;
  const shareId = str(stage.shareId);
  if (stage.kind === 'SCREEN' && shareId) return { boardId: str(stage.boardId), shareId };
  return { boardId: str(stage.boardId), shareId: null };
}

export interface ShareCalls {
  start(): Promise<unknown>;
  stop(shareId: string): Promise<unknown>;
}

/**
 * The backend of the student's share over the two mutations. A refusal of
 * a stop is no error: the share already ended, or the media server's
 * unpublish notice frees the slot.
 */
export function shareBackendOf(calls: ShareCalls): ShareBackend {
  return {
    async start() {
      let session: unknown;
      try {
        session = await calls.start();
      } catch (e) {
        throw shareStartError(e);
      }
      const slot = shareSlotOf(session);
      if (!slot) throw { code: '' } satisfies ShareStartError;
      return slot;
    },
    async stop(shareId) {
      await calls.stop(shareId).catch(() => {});
    },
  };
}
