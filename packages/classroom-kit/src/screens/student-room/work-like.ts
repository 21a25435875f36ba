// What the room reads of parts handed in as opaque values: the work
// controller, the stage sources and a sync's state. Each is read only for
// what it offers, so a part not built yet is simply absent.

import type { SyncState } from '../../board/sync/board-sync';

export interface SyncLike {
  getState(): Pick<SyncState, 'status' | 'offlineSince' | 'pending' | 'perm' | 'showcase'> & Partial<SyncState>;
  subscribe(cb: () => void): () => void;
  retryNow?(): void;
}

export interface WorkControllerLike {
  sync?: SyncLike;
  /** Whether the work board has content. */
  hasContent?(): boolean;
  /** Student images still uploading. */
  imagesUploading?(): boolean;
  /** Told when the photos waiting change. */
  subscribeImages?(fn: () => void): () => void;
  onAssigned?(fn: (a: { pageId: string; title: string }) => void): () => void;
  openFirstTime?(): void;
}

export interface StageSourcesLike {
  setForced?(forced: boolean): void;
}

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object';

export function workControllerOf(v: unknown): WorkControllerLike | null {
  return isObj(v) ? (v as WorkControllerLike) : null;
}

export function stageSourcesOf(v: unknown): StageSourcesLike | null {
  return isObj(v) ? (v as StageSourcesLike) : null;
}

export function syncOf(v: unknown): SyncLike | null {
  if (!isObj(v)) return null;
  const s = v as unknown as SyncLike;
  return typeof s.getState === 'function' && typeof s.subscribe === 'function' ? s : null;
}
