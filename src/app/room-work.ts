// The student's own work as the room screen reads it, until the work
// screen of its own arrives: its sync, whether it has content, and the
// teacher's new assignments as they come down the work board's sync.

import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import type { BoardFieldsFragment } from '../api';

type Assigned = (a: { pageId: string; title: string }) => void;

export class RoomWork {
  private readonly assigned = new Set<Assigned>();
  private drew: boolean;
  private readonly off: () => void;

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

  openFirstTime(): void {}

  dispose(): void {
    this.off();
    this.assigned.clear();
  }
}
