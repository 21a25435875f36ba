// What the assignment bar and the due warnings read of the work's engine.

import type { PageInfo } from '../engine/types';

export interface DueEngine {
  getState(): { pages: readonly PageInfo[]; viewPageId: string; closed: boolean };
  subscribe(cb: () => void): () => void;
  serverNowMs(): number;
  syncServerClock(serverNowMs: number): void;
  setWorkDone(pageId: string, done: { atMs: number; late: boolean } | null): void;
}

export interface WorkDoneResult {
  done: boolean;
  doneAtMs: number | null;
  late: boolean;
  serverNowMs: number;
}

export type MarkWorkDone = (broadcastId: string, done: boolean) => Promise<WorkDoneResult>;

export interface DueToast {
  text: string;
  kind: 'info' | 'warn';
  icon: string;
  long: boolean;
}
