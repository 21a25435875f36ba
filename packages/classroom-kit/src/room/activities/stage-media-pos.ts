// Where the stage's media stands, for the join band: the projected media tab
// this machine shows, and the class's position in it now. Read from the stage
// controller the room was handed (opaque to the room).

import { createContext } from 'react';
import { isMediaTab } from '../../board/stage/rules';
import type { StageTab } from '../../board/stage/types';
import type { PlaybackView } from '../../board/sync/flags';
import { playbackPosition } from '../../logic/playback';
import type { StageMediaPos } from './join-cue';

export interface StageMediaSource {
  getState(): { tabsStatus: string; view: string; tabs: readonly StageTab[] };
  playbackOf(boardId: string): PlaybackView;
  serverNowMs(): number;
}

function sourceOf(v: unknown): StageMediaSource | null {
  const s = v as Partial<StageMediaSource> | null | undefined;
  return s && typeof s.getState === 'function' && typeof s.playbackOf === 'function' && typeof s.serverNowMs === 'function' ? (s as StageMediaSource) : null;
}

/** Undefined while the stage does not know its source (or there is none); null when no media tab plays. */
export function stageMediaPosOf(sources: unknown): StageMediaPos {
  const s = sourceOf(sources);
  if (!s) return undefined;
  const st = s.getState();
  if (st.tabsStatus !== 'ready') return undefined;
  const tab = st.tabs.find((t) => t.boardId === st.view);
  if (!tab || !isMediaTab(tab)) return null;
  const view = s.playbackOf(tab.boardId);
  if (view.state !== 'PLAYING') return null;
  const at = playbackPosition({ ...view, serverNowMs: s.serverNowMs(), elapsedMs: 0, durationMs: tab.media?.durationMs ?? 0 });
  return at.ended ? null : { playing: true, posS: Math.floor(at.ms / 1000) };
}

/** The room's stage media, asked when a join band's text is fixed. */
export const StageMediaPosContext = createContext<() => StageMediaPos>(() => undefined);
