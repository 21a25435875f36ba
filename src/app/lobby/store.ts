// The lobby store: per subject the waiting ticket and the block that replaces
// the lobby, and the school of a subject link waiting for its route (a link
// may arrive before signing in). Memory only.

import { create } from 'zustand';
import type { ClassSessionFieldsFragment, LobbyEntryFieldsFragment } from '../../api';

export interface LobbyTicket {
  entry: LobbyEntryFieldsFragment;
  session: ClassSessionFieldsFragment;
}

export type RoomBlock = 'ROOM_LOCKED' | 'REMOVED';

export type NoticeKind = 'ended' | 'switched' | 'lost' | 'removed';

export interface RoomNotice {
  kind: NoticeKind;
  /** The notice of a tab that yielded to another has no home button. */
  home: boolean;
}

export interface LobbyState {
  lobbies: Record<string, LobbyTicket>;
  blocks: Record<string, RoomBlock>;
  notices: Record<string, RoomNotice>;
  /** School code of the last subject link received, until the link route reads it. */
  linkSchool: string | null;
  setLinkSchool(code: string | null): void;
  setTicket(subjectId: string, ticket: LobbyTicket): void;
  clearTicket(subjectId: string): void;
  setBlock(subjectId: string, block: RoomBlock): void;
  clearBlock(subjectId: string): void;
  setNotice(subjectId: string, notice: RoomNotice): void;
  clearNotice(subjectId: string): void;
}

/** A copy of a per-subject record without one subject. */
export function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  const next = { ...map };
  delete next[key];
  return next;
}

export const useLobbyStore = create<LobbyState>()((set) => ({
  lobbies: {},
  blocks: {},
  notices: {},
  linkSchool: null,
  setLinkSchool: (linkSchool) => set({ linkSchool }),
  setTicket: (subjectId, ticket) => set((s) => ({ lobbies: { ...s.lobbies, [subjectId]: ticket } })),
  clearTicket: (subjectId) => set((s) => (subjectId in s.lobbies ? { lobbies: without(s.lobbies, subjectId) } : s)),
  setBlock: (subjectId, block) => set((s) => ({ blocks: { ...s.blocks, [subjectId]: block } })),
  clearBlock: (subjectId) => set((s) => (subjectId in s.blocks ? { blocks: without(s.blocks, subjectId) } : s)),
  // A notice ends the entry: the ticket goes with it, re-entry goes through the device check.
  setNotice: (subjectId, notice) => set((s) => ({ notices: { ...s.notices, [subjectId]: notice }, lobbies: without(s.lobbies, subjectId) })),
  clearNotice: (subjectId) => set((s) => (subjectId in s.notices ? { notices: without(s.notices, subjectId) } : s)),
}));
