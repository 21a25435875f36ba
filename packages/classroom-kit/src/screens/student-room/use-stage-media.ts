// Whether the teacher's board shows a media tab or a web page on this
// machine, read from the stage controller handed in (opaque to the room).

import { useSyncExternalStore } from 'react';
import { isMediaTab } from '../../board/stage/rules';
import type { StageTab } from '../../board/stage/types';

interface StageSourcesView {
  getState(): { mainId: string; view: string; tabs: readonly StageTab[] };
  subscribe(cb: () => void): () => void;
}

const NONE = () => () => {};
const NO = () => false;

function sourcesOf(v: unknown): StageSourcesView | null {
  const s = v as Partial<StageSourcesView> | null;
  return s && typeof s.getState === 'function' && typeof s.subscribe === 'function' ? (s as StageSourcesView) : null;
}

/** The shown source of the board's own controller is a media tab (another board's controller says nothing). */
export function mediaShownOf(state: { mainId: string; view: string; tabs: readonly StageTab[] }, boardId: string | null): boolean {
  if (boardId !== null && state.mainId !== boardId) return false;
  return isMediaTab(state.tabs.find((t) => t.boardId === state.view));
}

export function useStageMediaShown(sources: unknown, active: { initial?: unknown } | null): boolean {
  const s = active ? sourcesOf(sources) : null;
  const id = boardIdOf(active?.initial);
  return useSyncExternalStore(s ? s.subscribe : NONE, s ? () => mediaShownOf(s.getState(), id) : NO);
}

function boardIdOf(initial: unknown): string | null {
  const id = (initial as { id?: unknown } | null | undefined)?.id;
  return typeof id === 'string' ? id : null;
}
