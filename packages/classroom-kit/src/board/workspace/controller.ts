// The student's own work for the whole lesson: one engine, made when the
// work board is known and kept whichever tab the student looks at, so a
// switch back to the work rebuilds nothing. Its notices and the teacher's
// new assignments reach the room through listeners.

import { holdBoard, type UseBoardOptions } from '../canvas/use-board';
import type { BoardEngine } from '../engine/engine';
import type { BoardInit } from '../engine/init';
import type { BoardNotice, PageInfo } from '../engine/types';
import type { BoardSync } from '../sync/board-sync';
import { engineImageQueue } from '../student-image/queue-of';
import type { StudentImageBackend } from '../student-image/types';

export interface WorkspaceControllerOptions {
  /** The work board's sync, already started. */
  sync: BoardSync;
  initial: BoardInit;
  viewerId: string;
  uploadImage?: UseBoardOptions['uploadImage'];
  assetUrl?: (assetId: string) => string;
  backgroundUrl?: (pageId: string, assetId: string) => string;
  /** How images load (inserted photos through their asset address). */
  loadImage?: UseBoardOptions['loadImage'];
  /** The student image backend; none: no add-image button. */
  studentImages?: StudentImageBackend;
  /** Made for tests; the board engine otherwise. */
  make?: (o: UseBoardOptions, taps: { onNotice(n: BoardNotice): void; onAssigned(a: Assigned): void }) => { engine: BoardEngine; drop: () => void };
}

export interface Assigned {
  pageId: string;
  title: string;
}

/** The page assigned last (pages keep the order they were added in), if any is still there. */
export function latestAssignedOf(pages: readonly Pick<PageInfo, 'id' | 'deleted' | 'assigned' | 'withdrawn'>[]): string | null {
  for (let i = pages.length - 1; i >= 0; i--) {
    const p = pages[i]!;
    if (p.assigned && !p.deleted && !p.withdrawn) return p.id;
  }
  return null;
}

/** The work board's engine, as its screens share it (viewer = the owner, not a teacher). */
export function workEngineOptions(o: WorkspaceControllerOptions): UseBoardOptions {
  return {
    sync: o.sync,
    initial: o.initial,
    viewer: { id: o.viewerId, isTeacher: false },
    workspace: { owner: true },
    uploadImage: o.uploadImage,
    assetUrl: o.assetUrl,
    backgroundUrl: o.backgroundUrl,
    ...(o.loadImage ? { loadImage: o.loadImage } : {}),
  };
}

export class WorkspaceController {
  readonly engine: BoardEngine;
  readonly sync: BoardSync;
  readonly boardId: string;
  readonly studentImages: StudentImageBackend | null;
  private readonly notices = new Set<(n: BoardNotice) => void>();
  private readonly assigned = new Set<(a: Assigned) => void>();
  private readonly drop: () => void;
  private opened = false;
  private drew = false;
  private readonly offOwn: () => void;
  private disposed = false;

  constructor(o: WorkspaceControllerOptions) {
    this.sync = o.sync;
    this.boardId = o.initial.id;
    this.studentImages = o.studentImages ?? null;
    const taps = {
      onNotice: (n: BoardNotice) => {
        for (const fn of [...this.notices]) fn(n);
      },
      onAssigned: (a: Assigned) => {
        for (const fn of [...this.assigned]) fn(a);
      },
    };
    const held = (o.make ?? holdBoard)(workEngineOptions(o), taps);
    this.engine = held.engine;
    this.drop = held.drop;
    // Photos left unsent at the last visit go out as soon as the work is back, seen or not.
    if (this.studentImages) engineImageQueue(this.engine).setBackend(this.studentImages);
    // The board read does not say what is drawn: content is known from this stay's own work.
    this.offOwn = o.sync.listen((d) => {
      if (d.own) this.drew = true;
    });
  }

  onNotice(fn: (n: BoardNotice) => void): () => void {
    this.notices.add(fn);
    return () => void this.notices.delete(fn);
  }

  onAssigned(fn: (a: Assigned) => void): () => void {
    this.assigned.add(fn);
    return () => void this.assigned.delete(fn);
  }

  /** The work has content: drawn in this stay, or still to send. */
  hasContent(): boolean {
    return this.drew || this.engine.hasContent() || this.sync.getState().pending > 0;
  }

  subscribeImages(fn: () => void): () => void {
    return this.studentImages ? engineImageQueue(this.engine).subscribe(fn) : () => {};
  }

  /** Photos of the work not yet placed: the work is not saved while there are some. */
  imagesUploading(): boolean {
    return this.studentImages !== null && engineImageQueue(this.engine).pending() > 0;
  }

  /**
   * The first opening in the lesson goes to the newest assignment ahead of
   * the current page (a student who came late lands on the latest work);
   * later openings keep the page the student was on.
   */
  openFirstTime(): void {
    if (this.opened || this.disposed) return;
    this.opened = true;
    if (this.engine.getState().closed) return;
    const to = this.engine.newestAssignedAhead();
    if (to) this.engine.goPage(to);
  }

  /** The lesson is over for this device: a stroke under the pen is queued first, then the engine goes. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    if (this.engine.ownStroke()) this.engine.endStroke();
    this.offOwn();
    this.notices.clear();
    this.assigned.clear();
    this.drop();
  }
}
