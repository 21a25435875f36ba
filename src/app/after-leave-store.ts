// What the class hands to the page that follows it, per subject: the last
// session, the device that took over, the last level and stars known in
// class, and the board held open on the "lost" page. Memory only.

import { create } from 'zustand';
import type { ReactNode } from 'react';
import type { StarsLike } from '@moravine/classroom-kit/logic/notice-page';
import type { ClassSessionFieldsFragment } from '../api';
import type { Rejoin } from './after-leave';
import { without } from './lobby/store';

/** The session board kept alive on the "lost" page. */
export interface HeldBoard {
  /** The board screen to show. */
  view: ReactNode;
  online(): boolean;
  /** Calls back on changes of `online` and when the board reports closed; gives the unsubscribe. */
  subscribe(fn: () => void): () => void;
  closed(): boolean;
  lostAtEnd(): boolean;
  dropQueue(): void;
  stop(): void;
}

export interface AfterClass {
  session?: ClassSessionFieldsFragment;
  deviceLabel?: string | null;
  otherTab?: boolean;
  level?: string | null;
  grade?: number | null;
  ageBand?: string | null;
  stars?: StarsLike | null;
  heldBoard?: HeldBoard | null;
  /** The stay's rejoin, for the lost page's asking. */
  rejoin?: Rejoin | null;
  /** Unsent strokes and the queue of the last shared board, when no board is held. */
  lostAtEnd?(): boolean;
  dropQueue?(): void;
}

interface AfterClassState {
  bySubject: Record<string, AfterClass>;
  note(subjectId: string, info: Partial<AfterClass>): void;
  forget(subjectId: string): void;
}

export const useAfterClass = create<AfterClassState>()((set) => ({
  bySubject: {},
  note: (subjectId, info) => set((s) => ({ bySubject: { ...s.bySubject, [subjectId]: { ...s.bySubject[subjectId], ...info } } })),
  forget: (subjectId) =>
    set((s) => {
      if (!(subjectId in s.bySubject)) return s;
      return { bySubject: without(s.bySubject, subjectId) };
    }),
}));
