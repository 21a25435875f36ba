// Copies of objects for a paste or a duplicate, and the app clipboard they
// come from: one for the page session, shared by every board.

import type { BObject, PageState } from '../model/types';
import { byZ } from '../model/zkey';
import { keysAbove } from './zkeys';

/** Copies above everything, in the originals' order: new ids, a new group per group, shifted, never pinned. */
export function clonesForPaste(page: PageState | null, objects: readonly BObject[], dx: number, dy: number, newId: () => string, now?: number): BObject[] {
  const sorted = [...objects].sort(byZ);
  const keys = keysAbove(page, sorted.length, now);
  const groups = new Map<string, string>();
  return sorted.map((o, i) => {
    let groupId = '';
    if (o.groupId) {
      groupId = groups.get(o.groupId) ?? newId();
      groups.set(o.groupId, groupId);
    }
    const p = o.props;
    const props = { ...p, points: p.points.map((v, j) => v + (j % 2 === 0 ? dx : dy)) };
    if (p.box) props.box = { ...p.box, x: p.box.x + dx, y: p.box.y + dy };
    if (p.runs) props.runs = p.runs.map((r) => ({ ...r }));
    delete props.locked;
    return { id: newId(), type: o.type, groupId, zKey: keys[i]!, props };
  });
}

export interface Clip {
  boardId: string;
  pageId: string;
  objs: BObject[];
  /** Pastes into the page it was copied from. */
  pasted: number;
  marker: string;
}

/** What the copy put on the system clipboard: the paste finds its own clip by it. */
export const CLIP_MARKER_PREFIX = 'moravine-board:';

let clip: Clip | null = null;

export function getClip(): Clip | null {
  return clip;
}

export function setClip(c: Clip | null): void {
  clip = c;
}
