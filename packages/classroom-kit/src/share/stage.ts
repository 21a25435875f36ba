// What the stage shows, as the class board's operation stream last said:
// the source of the latest stage change seen since this connection opened,
// before any such change the board read's.

import { useRef, useSyncExternalStore } from 'react';
import type { StageInfo } from '../board/sync/flags';
import type { StageRef } from './model';

export interface StageSyncLike {
  getState(): { stage?: StageInfo | null } | null;
  subscribe(fn: () => void): () => void;
}

const NO_SYNC = () => () => {};
const nothing = () => null;

export function stageRefOfInfo(st: StageInfo): StageRef {
  return st.shareId ? { boardId: st.boardId || null, shareId: st.shareId } : { boardId: st.boardId || null, shareId: null };
}

export function useStageSource(sync: StageSyncLike | null, initial: StageRef | null): StageRef | null {
  const stage = useSyncExternalStore(sync ? sync.subscribe : NO_SYNC, sync ? () => sync.getState()?.stage ?? null : nothing);
  // The stage the connection found: only a change after it is news over the read.
  const found = useRef<{ sync: StageSyncLike | null; stage: StageInfo | null } | null>(null);
  if (!found.current || found.current.sync !== sync) found.current = { sync, stage };
  if (!stage || stage === found.current.stage) return initial;
  return stageRefOfInfo(stage);
}
