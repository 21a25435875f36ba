// The engine's public shapes: what it is built from, the state record the
// screens read, one page of the strip, notices and draw events.

import type { Background } from '../model/background';
import type { StudentMode } from '../model/perm';
import type { BObject, BoardOptions, Perm } from '../model/types';
import type { Ink, ShapeKind, SizeName, Tool } from '../model/vocab';
import type { BoardSync, SyncState } from '../sync/board-sync';
import type { PageLinkInfo } from '../sync/flags';
import type { BoardInit } from './init';
import type { PenFront } from './pen-front';
import type { ThumbPainter } from './thumbs';
import type { ClearUndoInfo, PermEditor } from './teacher';
import type { ViewUi } from '../view/types';
import type { MathEditState, MathNoticeKind, MathUnsaved } from '../math/mathedit';
import type { MathRuntimeHooks, UnsavedStore } from '../math/mathedit-effects';
import type { InkScan } from '../math/math-space';

/** Batching of sync changes that only move counters. */
export const NOTIFY_COALESCE_MS = 100;
/** Grouping of late-drained strokes on the teacher's side. */
export const LATE_WINDOW_MS = 700;
/** "Is writing" and cursor fade. */
export const CURSOR_FADE_MS = 2000;
/** Longest wait for the viewed page's images before it is ready. */
export const PAGE_IMAGE_WAIT_MS = 8000;
/** Catch-up of one page: ops per round and rounds at most. */
export const PAGE_OPS_ROUND = 500;
export const PAGE_OPS_ROUNDS = 50;

export type BoardKind = 'board' | 'workspace' | 'group';
export type LoadState = 'idle' | 'loading' | 'ready' | 'error';
export type DrawLayer = 'static' | 'live' | 'append' | 'region' | 'view';
export type NoticeTone = 'ok' | 'info' | 'warn';

export interface Viewer {
  id: string;
  isTeacher: boolean;
}

/** Pen colour and size a board opens with. */
export interface InkDefault {
  color: Ink;
  size: SizeName;
  /** Highlighter colour; null = the pen colour. */
  hlColor: string | null;
}

export const BOARD_INK: Readonly<InkDefault> = { color: 'black', size: 'thin', hlColor: null };
export const MATERIAL_INK: Readonly<InkDefault> = { color: 'red', size: 'medium', hlColor: 'yellow' };

export interface BoardNotice {
  key: string;
  vars: Readonly<Record<string, string | number>>;
  tone: NoticeTone;
  long: boolean;
  seq: number;
}

export interface PageInfo {
  id: string;
  idx: number;
  deleted: boolean;
  thumb: string | null;
  load: LoadState;
  assigned?: boolean;
  title?: string;
  background?: Background;
  broadcastId?: string;
  dueAtMs?: number;
  doneAtMs?: number;
  doneLate?: boolean;
  withdrawn?: boolean;
  sourceIdx?: number;
  link?: PageLinkInfo & { thumb?: string | null };
  shareId?: string;
  ratio?: number;
  thumbWait?: boolean;
}

export type { ViewUi } from '../view/types';

export interface EngineState {
  boardId: string;
  kind: BoardKind;
  owner: boolean;
  isTeacher: boolean;
  leads: boolean;
  pages: readonly PageInfo[];
  currentPageId: string;
  viewPageId: string;
  perm: Perm;
  canWrite: boolean;
  closed: boolean;
  studentMode: StudentMode;
  canLaser: boolean;
  tool: Tool;
  shape: ShapeKind;
  sides: number;
  shapePicked: boolean;
  color: Ink;
  hlColor: string | null;
  size: SizeName;
  fontSize: number;
  bold: boolean;
  italic: boolean;
  dashed: boolean;
  selectedId: string | null;
  selection: readonly string[];
  viewLocked: boolean;
  viewUi: ViewUi;
  browsing: boolean;
  textEdit: string | null;
  mathEdit: MathEditState | null;
  mathUnsaved: readonly MathUnsaved[];
  mathCancelled: { seq: number } | null;
  mathNotice: { seq: number; kind: MathNoticeKind } | null;
  mathOn: boolean;
  mathFailed: boolean;
  uploading: boolean;
  canUndo: boolean;
  canRedo: boolean;
  writingUids: readonly string[];
  sync: SyncState;
  options: BoardOptions;
  pointerOn: boolean;
  lastClear: ClearUndoInfo | null;
  clearsLanded: number;
  highlightUid: string | null;
  permEditor: PermEditor | null;
  rev: number;
}

/** Whatever draws an image: an HTML image in the app, anything in tests. */
export type LoadedImage = unknown;

export interface EngineOptions {
  sync: BoardSync;
  viewer: Viewer;
  initial: BoardInit;
  uploadImage?: (file: Blob) => Promise<{ assetId: string; url: string }>;
  /** A pasted photo's natural size (null: unknown); rejects when it does not decode. Default: the page's decoder. */
  measureImage?: (file: Blob) => Promise<{ w: number; h: number } | null>;
  assetUrl?: (assetId: string) => string;
  nameOf?: (uid: string) => string;
  onNotice?: (n: BoardNotice) => void;
  palette?: Readonly<Record<string, string>>;
  chalkPalette?: Readonly<Record<string, string>>;
  now?: () => number;
  loadImage?: (url: string, thumbHint?: string | null) => Promise<LoadedImage>;
  pageImageWaitMs?: number;
  workspace?: { owner: boolean };
  group?: boolean;
  backgroundUrl?: (pageId: string, assetId: string) => string;
  onAssigned?: (p: { pageId: string; title: string }) => void;
  /** board-core runtimes; false = none. Loaded by their own parts. */
  core?: unknown;
  viewCore?: unknown;
  ink?: unknown;
  staffIds?: readonly string[];
  staffLabel?: (uid: string) => string;
  leadLabel?: string;
  playSound?: () => void;
  inkDefault?: InkDefault;
  /** Brush 2 ink; without it strokes use the speed-width pen. */
  pen?: PenFront;
  /** Ids of new strokes and pieces. */
  newId?: () => string;
  /** Timers; the defaults are the global ones. */
  timers?: EngineTimers;
  /** The formula module (default: the page's); tests give their own. */
  mathRuntime?: MathRuntimeHooks;
  /** Where unsaved formulas outlive a reload (default: local storage; null: memory only). */
  mathStore?: UnsavedStore | null;
  /** Reads a background image for its ink (default: a canvas). */
  inkScan?: InkScan;
  /** Draws page thumbnails; the default paints on a 2D canvas where there is a document. */
  thumbPainter?: ThumbPainter;
  /** Runs work when the browser is idle; the default is the idle callback, else at once. */
  idle?: (fn: () => void) => void;
}

export interface EngineTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

export type DrawListener = (layer: DrawLayer, object?: BObject) => void;
