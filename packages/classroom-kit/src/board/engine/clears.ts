// Clears received on a page (another's, caught up, or the own echo): what
// they removed is kept for a while so that a Restore from another machine
// can put it back; the students they concern are told.

import type { OpDelivery } from '../sync/board-sync';
import { setObject } from '../model/boxes';
import type { BObject, PageChange, PageState } from '../model/types';
import type { EngineNoticeKey } from './notices';
import type { BoardKind, Viewer } from './types';

export const CLEAR_KEEP_MS = 30000;

export interface ClearsHost {
  kind: BoardKind;
  viewer: Viewer;
  now(): number;
  viewPageId(): string;
  page(pageId: string): PageState | null;
  ownerOf(pageId: string, id: string): string | undefined;
  setOwner(pageId: string, id: string, uid: string): void;
  /** The clearing teacher's label; '' when none is known. */
  labelOf(uid: string): string;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  reloadPage(pageId: string): void;
  repaint(pageId: string): void;
}

interface Saved {
  pageId: string;
  at: number;
  objs: Map<string, { obj: BObject; owner: string | undefined }>;
}

type ClearChange = Extract<PageChange, { kind: 'clear' }>;

export class ReceivedClears {
  private readonly saved = new Map<number, Saved>();

  constructor(private readonly h: ClearsHost) {}

  /** Objects a clear removed, by its seq, while they are kept. */
  savedOf(seq: number): readonly BObject[] | null {
    const s = this.saved.get(seq);
    return s ? [...s.objs.values()].map((e) => e.obj) : null;
  }

  /** Saves what an own clear removed under its seq (its acknowledgement can come before its echo). */
  save(pageId: string, seq: number, objs: readonly BObject[], owners: ReadonlyMap<string, string>): void {
    let s = this.saved.get(seq);
    if (!s) this.saved.set(seq, (s = { pageId, at: this.h.now(), objs: new Map() }));
    for (const o of objs) if (!s.objs.has(o.id)) s.objs.set(o.id, { obj: o, owner: owners.get(o.id) });
  }

  /** Called before the owners of the removed objects are forgotten. */
  cleared(pageId: string, change: ClearChange, d: OpDelivery): void {
    const h = this.h;
    const now = h.now();
    for (const [seq, s] of this.saved) if (now - s.at > CLEAR_KEEP_MS) this.saved.delete(seq);
    let s = this.saved.get(d.seq);
    if (!s) this.saved.set(d.seq, (s = { pageId, at: now, objs: new Map() }));
    for (const o of change.removed) s.objs.set(o.id, { obj: o, owner: h.ownerOf(pageId, o.id) });
    const k = d.op.kind;
    if (k.case !== 'clearPage' || d.own) return;
    // The server leaves the ids out of a scoped clear too large to list: only a reload knows what went.
    if (change.partial && k.value.objectIds.length === 0) h.reloadPage(pageId);
    if (h.viewer.isTeacher) return;
    const name = h.labelOf(d.uid);
    if (!change.partial) {
      if (h.kind === 'board' && pageId === h.viewPageId()) h.notice(name ? 'bPageClearedBy' : 'bPageClearedT', { name });
      return;
    }
    const me = h.viewer.id;
    const mine = k.value.authors.length > 0 ? k.value.authors.includes(me) : change.removed.some((o) => h.ownerOf(pageId, o.id) === me);
    if (mine) h.notice(name ? 'bClearedMineBy' : 'bClearedMine', { name });
  }

  /** A Restore met while the page loads: the saved objects go into the page being built. */
  restoreInto(pageId: string, page: PageState, clearSeq: number): boolean {
    const s = this.saved.get(clearSeq);
    if (!s || s.pageId !== pageId) return false;
    for (const { obj, owner } of s.objs.values()) {
      if (page.objects.has(obj.id)) continue;
      setObject(page, obj);
      if (owner) this.h.setOwner(pageId, obj.id, owner);
    }
    return true;
  }

  /** Another machine's Restore of clear seq: the saved objects go back, or the page is read again. */
  restore(pageId: string, clearSeq: number): void {
    const h = this.h;
    const s = this.saved.get(clearSeq);
    const page = h.page(pageId);
    if (!page) return;
    if (!s || s.pageId !== pageId) {
      h.reloadPage(pageId);
      return;
    }
    for (const { obj, owner } of s.objs.values()) {
      if (page.objects.has(obj.id)) continue;
      setObject(page, obj);
      if (owner) h.setOwner(pageId, obj.id, owner);
    }
    h.repaint(pageId);
  }
}
