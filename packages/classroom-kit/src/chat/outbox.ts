// Unsent chat messages kept in session storage, so that a reload of the page
// in the same tab brings them back as failed with a resend button.
import type { ChatOutbox, ChatOutboxEntry } from './types';

export const CHAT_OUTBOX_PREFIX = 'moravine.chatOutbox.';

function storageOf(given?: Storage | null): Storage | null {
  if (given !== undefined) return given;
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

function valid(e: unknown): e is ChatOutboxEntry {
  const input = (e as ChatOutboxEntry | null)?.input;
  return !!input && typeof input.clientMsgId === 'string' && !!input.clientMsgId && typeof input.body === 'string';
}

/** `sessionPart` is the session id, or the session id, a dot and the group id. */
export function localChatOutbox(sessionPart: string, accountId: string, given?: Storage | null): ChatOutbox {
  const key = `${CHAT_OUTBOX_PREFIX}${sessionPart}.${accountId}`;
  let last: string | null = null;
  return {
    load() {
      try {
        const raw = storageOf(given)?.getItem(key) ?? null;
        last = raw;
        const list: unknown = raw ? JSON.parse(raw) : [];
        return Array.isArray(list) ? list.filter(valid) : [];
      } catch {
        return [];
      }
    },
    save(entries) {
      const raw = entries.length ? JSON.stringify(entries) : null;
      if (raw === last) return;
      last = raw;
      try {
        const s = storageOf(given);
        if (raw === null) s?.removeItem(key);
        else s?.setItem(key, raw);
      } catch {
        // Blocked storage: the messages live only in memory.
      }
    },
  };
}

/** A UUID v4, from the platform's random bytes where no UUID function exists. */
export function newClientId(): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === 'function') return c.randomUUID();
  const b = new Uint8Array(16);
  c.getRandomValues(b);
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}
