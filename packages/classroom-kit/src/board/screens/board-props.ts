// What the room screen hands a student board screen.

import type { GroupBoardLook } from './group-look';
import type { ReactNode } from 'react';
import type { BoardInit } from '../engine/init';
import type { BoardEngine } from '../engine/engine';
import type { BoardSync } from '../sync/board-sync';
import type { ToolbarEngine, ToolbarState } from '../student-ui/engine-port';
import type { StageSource } from './ink-default';
import type { UiLevel } from './levels';
import type { Gender, StaffMember } from './notice-text';
import type { PinMark } from './pins';
import type { BoardToast } from './toast-of';

export interface BoardSource extends StageSource {
  /** A page's label ("Slide 4", "Trang 2", "Trang thêm sau slide 3"); the page's position is n. */
  pageLabel?: (pageId: string, n: number) => string;
  /** The current page's full label instead of "n/m" ("Slide 4/12"). */
  countText?: string;
}

export interface BoardStageProps {
  sync: BoardSync;
  initial: BoardInit;
  viewer: { id: string; name: string };
  nameOf?: (uid: string) => string;
  uploadImage?: (file: Blob) => Promise<{ assetId: string; url: string }>;
  assetUrl?: (assetId: string) => string;
  /** How images load; the page's own loading by default. */
  loadImage?: (url: string, thumbHint?: string | null) => Promise<unknown>;
  backgroundUrl?: (pageId: string, assetId: string) => string;
  onToast?: (t: BoardToast) => void;
  /** The class camera strip beside the board. */
  classStrip?: ReactNode;
  children?: ReactNode;
  /** The page already says the connection is lost. */
  quietOffline?: boolean;
  /** The room's own notice band. */
  notice?: ReactNode;
  /** A row above the board (the stage's source tabs). */
  head?: ReactNode;
  /** Content inside the frame. */
  overlay?: ReactNode;
  source?: BoardSource | null;
  /** The shared screen placed under the ink. */
  shareView?: ReactNode;
  /** Grade and subject family for the formula editor. */
  math?: { grade?: number; family?: string } | null;
}

export interface BoardViewInfo {
  n: number;
  m: number;
  following: boolean;
  readAloud: boolean;
  /** The source in view, as a screen reader names it (a stage's sub-board), or its kind. */
  source?: string;
  countText?: string;
}

import type { WorkBanner } from '../../logic/work-save';
import type { ImageBoardKind, StudentImageBackend } from '../student-image/types';

export interface RailTarget {
  engine: ToolbarEngine;
  state: ToolbarState;
  /** That window's own permission. */
  canWrite: boolean;
}

export interface BoardStudentProps extends BoardStageProps {
  /** A group's board: its tool column, name, toast and page strip are the group's. */
  group?: GroupBoardLook | null;
  /** The student's own work: the engine its controller holds for the lesson. */
  workspace?: { owner: boolean };
  /** The own work's save banner (offline or full), told by the room; given, it replaces the board's connection banner. */
  workBanner?: WorkBanner | null;
  level?: UiLevel;
  language?: 'VI' | 'EN';
  staff?: readonly StaffMember[];
  leadName?: string;
  leadGender?: Gender;
  classTotal?: number | null;
  onLeaveStage?: () => Promise<unknown> | void;
  pins?: readonly PinMark[];
  pinArmed?: boolean;
  onPin?: (x: number, y: number) => void;
  /** A camera strip of the student on stage. */
  studentStrip?: ReactNode;
  onStage?: (uid: string | null) => void;
  /** The room top bar's place for the status chip; absent: the page has no top bar. */
  statusSlot?: HTMLElement | null;
  /** The top bar's place for compact notices. */
  noticeSlot?: HTMLElement | null;
  onViewInfo?: (info: BoardViewInfo | null) => void;
  /** A source and page label for the chip. */
  pill?: ReactNode;
  onEngine?: (engine: BoardEngine | null) => void;
  noExport?: boolean;
  /** The export button's own label (the review's "Lưu ảnh bảng"). */
  exportLabel?: string;
  /** The tab is not shown but stays mounted. */
  hidden?: boolean;
  drawerOpen?: boolean;
  /** Shown as a floating window: no tool column, no bottom row. */
  winStyle?: boolean;
  /** A selected document window whose tools this column drives. */
  railFrom?: RailTarget | null;
  /** Another window owns the keyboard. */
  keysOff?: boolean;
  /** The student photo backend: the tool column offers the photo button on the own work (and a group board). */
  studentImages?: StudentImageBackend | null;
  /** Which board the photos go on; the own work by default. */
  imageKind?: ImageBoardKind;
}
