// The room store: the media choices and, per subject, the class that was
// joined. Memory only: a reload goes back through the device check.

import { create } from 'zustand';
import type { MediaPrefs, RoomConnection } from '@moravine/classroom-kit/livekit/useRoom';
import type { ClassSessionFieldsFragment } from '../api';

export type RoomRef = { kind: 'MAIN' } | { kind: 'GROUP'; groupId: string };

export interface RoomJoin {
  connection: RoomConnection;
  session: ClassSessionFieldsFragment;
  room: RoomRef;
}

export interface RoomStoreState {
  media: MediaPrefs;
  joins: Record<string, RoomJoin>;
  setMedia(m: Partial<MediaPrefs>): void;
  setJoin(subjectId: string, join: RoomJoin): void;
  clearJoin(subjectId: string): void;
}

export const useRoomStore = create<RoomStoreState>()((set) => ({
  media: { micOn: true, camOn: true },
  joins: {},
  setMedia: (m) => set((s) => ({ media: { ...s.media, ...m } })),
  setJoin: (subjectId, join) => set((s) => ({ joins: { ...s.joins, [subjectId]: join } })),
  clearJoin: (subjectId) =>
    set((s) => {
      if (!(subjectId in s.joins)) return s;
      const joins = { ...s.joins };
      delete joins[subjectId];
      return { joins };
    }),
}));
