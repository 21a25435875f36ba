// What the board adapters hand the kit: the shapes its stage controller,
// workspace, saved-work list and formula boxes take from the application.

import type { BoardInit } from '@moravine/classroom-kit/board/init';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';

export type TabKind = 'material' | 'screen';
export type FileKind = 'pptx' | 'ppt' | 'pdf' | 'png' | 'jpg';
export type MediaKind = 'audio' | 'youtube' | 'web';

export interface PlaybackView {
  state: 'PLAYING' | 'PAUSED';
  positionMs: number;
  /** Server time of the position; null when unreadable. */
  atMs: number | null;
  seq: number;
}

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
  converting: boolean;
  sourcePageCount: number;
  hidden: boolean;
  currentPageId: string | null;
  headSeq: number;
  media?: StageMedia;
  deleted: boolean;
  shareId?: string;
}

/** A board opened for viewing or for the stage: its sync (started by whoever opened it) and its start data. */
export interface OpenedTab {
  sync: BoardSync;
  initial: BoardInit;
}

export interface StageBackend {
  loadTabs(): Promise<StageTab[]>;
  openBoard(boardId: string, stageBaseSeq: () => number): Promise<OpenedTab>;
  prefetch?(tabs: readonly StageTab[]): void;
  linkThumb?(pageId: string): Promise<string | null>;
}

export interface WorkDoneResult {
  done: boolean;
  doneAtMs: number | null;
  late: boolean;
  serverNowMs: number;
}

export interface MathTemplate {
  id: string;
  name: string;
  shortcut: string | null;
  latex: string;
}

export type MathTemplateSave = { ok: true; template: MathTemplate } | { ok: false; reason: string };

export interface MathTemplateBackend {
  list(): Promise<MathTemplate[]>;
  save(t: { id?: string | null; name: string; shortcut?: string | null; latex: string }): Promise<MathTemplateSave>;
  remove(id: string): Promise<boolean>;
}
