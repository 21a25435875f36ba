// Teacher notes kept in session storage so they survive a page reload.

import { GROUP_CASTS_KEY } from '../groups/constants';
import type { GroupCast } from '../groups/types';
import type { CastStore } from './types';

function valid(v: unknown): v is GroupCast {
  if (!v || typeof v !== 'object') return false;
  const c = v as Record<string, unknown>;
  return typeof c.id === 'string' && typeof c.body === 'string' && typeof c.at === 'number';
}

export function sessionCastStore(sessionId: string, storage: () => Storage | null = () => globalThis.sessionStorage ?? null): CastStore {
  const key = GROUP_CASTS_KEY + sessionId;
  const memory: { casts: GroupCast[] } = { casts: [] };
  return {
    load() {
      try {
        const raw = storage()?.getItem(key);
        if (!raw) return memory.casts;
        const v: unknown = JSON.parse(raw);
        return Array.isArray(v) ? v.filter(valid) : memory.casts;
      } catch {
        return memory.casts;
      }
    },
    save(casts) {
      memory.casts = casts;
      try {
        const st = storage();
        if (!st) return;
        if (casts.length === 0) st.removeItem(key);
        else st.setItem(key, JSON.stringify(casts));
      } catch {
        // storage unavailable: memory only
      }
    },
  };
}
