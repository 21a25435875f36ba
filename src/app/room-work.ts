// The student's own work as the room screen reads it, until the work
// screen of its own arrives: its sync, whether it has content, the
// teacher's new assignments as they come down the work board's sync, and
// the latest assigned page opened the first time the work is viewed.

import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import type { PageInfo } from '@moravine/classroom-kit/board/engine/types';
import type { BoardFieldsFragment } from '../api';

type Assigned = (a: { pageId: string; title: string }) => void;

/** What the work reads of the work board's engine once the board is drawn. */
export interface WorkEngineLike {
  getState(): { pages: readonly Pick<PageInfo, 'id' | 'deleted' | 'assigned' | 'withdrawn'>[] };
  goPage(id: string): void;
}

/** The page assigned last (pages are kept in the order they were added), if any is still there. */
export function latestAssignedOf(pages: readonly Pick<PageInfo, 'id' | 'deleted' | 'assigned' | 'withdrawn'>[]): string | null {
  for (let i = pages.length - 1; i >= 0; i--) {
    const p = pages[i]!;
    if (p.assigned && !p.deleted && !p.withdrawn) return p.id;
  }
  return null;
}

export class RoomWork {
  private readonly assigned = new Set<Assigned>();
  private drew: boolean;
  private readonly off: () => void;
  private engine: WorkEngineLike | null = null;
  /** The first view asked for the latest assignment; done once the board is there. */
  private openOwed = false;

  constructor(
    readonly sync: BoardSync,
    readonly board: BoardFieldsFragment,
  ) {
    // The board read does not say what is drawn: content is known from this stay's own strokes.
    this.drew = false;
    this.off = sync.listen((d) => {
      if (d.own) this.drew = true;
      const k = d.op.kind;
      if (!d.own && !d.late && k.case === 'addPage' && k.value.assigned) for (const fn of [...this.assigned]) fn({ pageId: k.value.pageId, title: k.value.title });
    });
  }

  hasContent(): boolean {
    return this.drew || this.sync.getState().pending > 0;
  }

  imagesUploading(): boolean {
    return false;
  }

  onAssigned(fn: Assigned): () => void {
    this.assigned.add(fn);
    return () => void this.assigned.delete(fn);
  }

  /** The room's first view of the work: the latest assigned page opens (now, or once the board is drawn). */
  openFirstTime(): void {
    this.openOwed = true;
    this.openIfOwed();
  }

  /** The work board's engine while it is drawn (null once it goes). */
  readonly setEngine = (engine: WorkEngineLike | null): void => {
    this.engine = engine;
    this.openIfOwed();
  };

  dispose(): void {
    this.off();
    this.assigned.clear();
    this.engine = null;
  }

  private openIfOwed(): void {
    if (!this.openOwed || !this.engine) return;
    this.openOwed = false;
    const id = latestAssignedOf(this.engine.getState().pages);
    if (id) this.engine.goPage(id);
  }
}
