// The channel session of the card last opened (or of a join link), for
// this window: the room screens send it so that, of two channel sessions
// of one subject on one day, the one picked is the one entered. Session
// storage keeps it across a reload of the check or the room.

import { useMemo } from 'react';
import { create, type StoreApi, type UseBoundStore } from 'zustand';

export const CARD_SESSION_KEY = 'moravine.edu.cardSession';

export interface CardSession {
  subjectId: string;
  sessionId: string;
}

export type CardStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface CardSessionState {
  choice: CardSession | null;
  /** A card was opened: its channel session is kept, a timetable lesson removes it. */
  pick(lesson: { subjectId: string; channelSessionId: string | null }): void;
  clear(): void;
}

function parse(text: string | null): CardSession | null {
  if (!text) return null;
  try {
    const v: unknown = JSON.parse(text);
    if (typeof v !== 'object' || v === null) return null;
    const { subjectId, sessionId } = v as Record<string, unknown>;
    return typeof subjectId === 'string' && typeof sessionId === 'string' && subjectId && sessionId
      ? { subjectId, sessionId }
      : null;
  } catch {
    return null;
  }
}

const windowStorage = (): CardStorage | null => {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
};

export function createCardSessionStore(
  storage: () => CardStorage | null = windowStorage,
): UseBoundStore<StoreApi<CardSessionState>> {
  const read = () => {
    try {
      return parse(storage()?.getItem(CARD_SESSION_KEY) ?? null);
    } catch {
      return null;
    }
  };
  const write = (c: CardSession | null) => {
    try {
      const s = storage();
      if (c) s?.setItem(CARD_SESSION_KEY, JSON.stringify(c));
      else s?.removeItem(CARD_SESSION_KEY);
    } catch {
      /* it then lives for this page only */
    }
  };
  return create<CardSessionState>()((set) => ({
    choice: read(),
    pick: ({ subjectId, channelSessionId }) => {
      const choice = channelSessionId ? { subjectId, sessionId: channelSessionId } : null;
      write(choice);
      set({ choice });
    },
    clear: () => {
      write(null);
      set({ choice: null });
    },
  }));
}

export const useCardSession = createCardSessionStore();

/** The session id to send when entering this subject, when the card picked was of it. */
export function entryVarsOf(choice: CardSession | null, subjectId: string): { sessionId?: string } {
  return choice && choice.subjectId === subjectId ? { sessionId: choice.sessionId } : {};
}

export function useEntryVars(subjectId: string): { sessionId?: string } {
  const choice = useCardSession((s) => s.choice);
  // Stable while the choice is, so query variables built from it do not refetch.
  return useMemo(() => entryVarsOf(choice, subjectId), [choice, subjectId]);
}
