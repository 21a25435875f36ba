// What the stage is made of: the tabs read over GraphQL, the sub-boards
// opened for them, and what the application hands the controller.

import type { BoardInit } from '../engine/init';
import type { BoardSync } from '../sync/board-sync';
import type { PlaybackView, StageInfo } from '../sync/flags';

export type TabKind = 'material' | 'screen';
export type FileKind = 'pptx' | 'ppt' | 'pdf' | 'png' | 'jpg';
export type MediaKind = 'audio' | 'youtube' | 'web';

export interface StageMedia {
  kind: MediaKind;
  materialId: string;
  sourceUrl: string | null;
  /** Signed and expiring: read the tabs again for a fresh one. */
  mediaUrl: string | null;
  durationMs: number;
  playback: PlaybackView | null;
}

export interface StageTab {
  boardId: string;
  kind: TabKind;
  tabIdx: number;
  title: string;
  fileKind: FileKind | null;
  /** The file is still uploading or being converted. */
  converting: boolean;
  sourcePageCount: number;
  hidden: boolean;
  currentPageId: string | null;
  headSeq: number;
  media?: StageMedia;
  /** The material was deleted: the tab stays on the strip but never opens. */
  deleted: boolean;
  /** Only on the screen tab made before the tab list knew it. */
  shareId?: string;
}

/** What the controller needs of a board's sync. */
export type StageSync = Pick<BoardSync, 'getState' | 'subscribe' | 'start' | 'stop'>;

export interface OpenedTab<S extends StageSync = BoardSync> {
  sync: S;
  initial: BoardInit;
}

export interface StageBackend<S extends StageSync = BoardSync> {
  loadTabs(): Promise<StageTab[]>;
  /** `stageBaseSeq` answers the class board's last applied sequence, for every op the sub-board sends. */
  openBoard(boardId: string, stageBaseSeq: () => number): Promise<OpenedTab<S>>;
  prefetch?(tabs: readonly StageTab[]): void;
  linkThumb?(pageId: string): Promise<string | null>;
}

export interface StageTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

export interface StageOptions<S extends StageSync = BoardSync> {
  main: S;
  mainId: string;
  viewerId: string;
  backend: StageBackend<S>;
  timers?: StageTimers;
  idleCloseMs?: number;
  now?: () => number;
}

export type TabsStatus = 'loading' | 'ready' | 'error';

export interface SourcesState<S extends StageSync = BoardSync> {
  mainId: string;
  tabs: readonly StageTab[];
  tabsStatus: TabsStatus;
  stage: StageInfo | null;
  /** The board the teacher projects. */
  live: string;
  /** The board this machine shows. */
  view: string;
  /** The "teacher is preparing" band. */
  preparing: boolean;
  /** The student may pick sources. */
  strip: boolean;
  /** The student looks at something else than the projected source. */
  away: boolean;
  follow: boolean;
  opened: Readonly<Record<string, OpenedTab<S>>>;
  failed: ReadonlySet<string>;
}
