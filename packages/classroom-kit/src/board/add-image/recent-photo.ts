// The photo just added, while it is selected alone, not locked and the
// viewer is no teacher: the selection bar offers its crop and delete.

import { useSyncExternalStore } from 'react';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { recentImageOf, subscribeRecentImage } from '../image-recent';
import type { BObject, PageState } from '../model/types';

export interface RecentPhotoEngine {
  readonly viewer: { isTeacher: boolean };
  page(id?: string): PageState | null;
  deleteSelected?(): void;
}

export function recentPhotoOf(engine: RecentPhotoEngine, state: { selection: readonly string[]; viewPageId: string }): { id: string; onCrop(): void; onDelete(): void } | null {
  const r = recentImageOf(engine);
  if (!r || engine.viewer.isTeacher || state.selection.length !== 1) return null;
  const o: BObject | undefined = engine.page(state.viewPageId)?.objects.get(state.selection[0]!);
  if (!o || o.type !== ObjectType.IMAGE || o.props.assetId !== r.assetId || o.props.locked) return null;
  return { id: o.id, onCrop: r.edit, onDelete: () => engine.deleteSelected?.() };
}

export function useRecentPhoto(engine: RecentPhotoEngine, state: { selection: readonly string[]; viewPageId: string }) {
  useSyncExternalStore(
    (fn) => subscribeRecentImage(engine, fn),
    () => recentImageOf(engine),
    () => null,
  );
  return recentPhotoOf(engine, state);
}
