// The stage's pure rules: the projected board, the tabs in force and what
// the student sees among them, and which playback of a media tab wins.

import type { PlaybackView, StageInfo } from '../sync/flags';
import type { StageTab } from './types';

/** A tab with no file behind it yet: no pages, shown, not deleted; the rest as given. */
export function bareTab(t: Pick<StageTab, 'boardId' | 'kind' | 'tabIdx' | 'title'> & Partial<StageTab>): StageTab {
  return { fileKind: null, converting: false, sourcePageCount: 0, hidden: false, currentPageId: null, headSeq: 0, deleted: false, ...t };
}

export const IDLE_CLOSE_MS = 30_000;
/** A burst of tab changes costs one read. */
export const TABS_RELOAD_MS = 120;
/** A tab still converting that the student waits on is read again this often… */
export const CONVERTING_REREAD_MS = 10_000;
/** …for this long, whatever notices the server sends or misses. */
export const CONVERTING_REREAD_FOR_MS = 5 * 60_000;

export const IDLE_PLAYBACK: PlaybackView = Object.freeze({ state: 'UNSPECIFIED', positionMs: 0, atMs: null, seq: 0 });

export function liveOf(mainId: string, stage: StageInfo | null): string {
  return stage && stage.boardId !== '' ? stage.boardId : mainId;
}

export function isMediaTab(tab: StageTab | undefined | null): boolean {
  return !!tab?.media && !tab.deleted;
}

export function isOpenable(tab: StageTab | undefined | null): tab is StageTab {
  return !!tab && !tab.converting && !tab.deleted;
}

export function sortTabs(tabs: readonly StageTab[]): StageTab[] {
  return [...tabs].sort((a, b) => a.tabIdx - b.tabIdx || (a.boardId < b.boardId ? -1 : a.boardId > b.boardId ? 1 : 0));
}

/**
 * The tabs in force: the server's, without a screen tab that is not the
 * current share, and with a stand-in for a share the tab list does not know
 * yet (the stage switches at once instead of waiting for the read).
 */
export function tabsNow(sorted: readonly StageTab[], stage: StageInfo | null): StageTab[] {
  const sharing = !!stage && stage.shareId !== '';
  const out = sorted.filter((t) => t.kind !== 'screen' || (sharing && stage!.boardId === t.boardId));
  if (sharing && stage!.boardId !== '' && !sorted.some((t) => t.boardId === stage!.boardId)) {
    out.push(bareTab({ boardId: stage!.boardId, kind: 'screen', tabIdx: Number.MAX_SAFE_INTEGER, title: '', shareId: stage!.shareId }));
  }
  return out;
}

export interface StudentViewInput {
  mainId: string;
  live: string;
  /** The projected source is a screen share. */
  shared: boolean;
  tabs: readonly StageTab[];
  gone: ReadonlySet<string>;
  follow: boolean;
  onStage: boolean;
  chosen: string | null;
}

export function studentView(i: StudentViewInput): { view: string; preparing: boolean; strip: boolean; away: boolean } {
  const usable = (id: string | null): id is string => !!id && (id === i.mainId || (i.tabs.some((t) => t.boardId === id) && !i.gone.has(id)));
  const projected = usable(i.live) ? i.live : i.mainId;
  const preparing = !usable(i.live) && !i.shared;
  if (i.follow || i.onStage) return { view: projected, preparing, strip: false, away: false };
  const view = usable(i.chosen) ? i.chosen : projected;
  return { view, preparing, strip: true, away: view !== projected };
}

/** The newer of the sync's and the tab read's playback, the sync's on a tie. */
export function playbackPick(fromSync: PlaybackView | undefined | null, fromRead: PlaybackView | undefined | null): PlaybackView {
  if (fromSync && fromRead) return fromRead.seq > fromSync.seq ? fromRead : fromSync;
  return fromSync ?? fromRead ?? IDLE_PLAYBACK;
}
