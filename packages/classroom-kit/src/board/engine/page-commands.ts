// Turning, browsing, adding and deleting pages. A leader's turn takes the
// class along (SetCurrentPage); a group board, a closed board and a
// watcher turn on this machine only. Pages are added and deleted here at
// once and taken back if the server refuses.

import { ops } from '../model/ops';
import type { Background } from '../model/background';
import { insertLocal, isLive, neighbourOf, publishStrip, removeLocal, strip, type PageSlot, type Slots } from './pages';
import type { Outbox } from './outbox';
import type { EngineNoticeKey } from './notices';
import type { BoardKind, EngineState, PageInfo, Viewer } from './types';

export const PAGE_MAX = 50;
export const PAGE_MAX_SHARED = 200;

/** Live pages a board may hold: 200 with a screen share's pages, else 50 plus the file's own pages. */
export function pageLimit(live: readonly PageInfo[]): number {
  if (live.some((p) => p.shareId)) return PAGE_MAX_SHARED;
  return PAGE_MAX + live.filter((p) => (p.sourceIdx ?? 0) > 0).length;
}

export interface PageCommandsHost {
  kind: BoardKind;
  viewer: Viewer;
  owner: boolean;
  slots: Slots;
  outbox: Outbox;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  newId(): string;
  loadPage(id: string): void;
  closeEdits(): void;
  /** Ends the own stroke in progress (kept). */
  endStroke(): void;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  thumbnailNow(pageId: string): void;
  /** The group's board is the class's stage now. */
  presenting(): boolean;
}

export class PageCommands {
  private deleting = false;

  constructor(private readonly h: PageCommandsHost) {}

  private publish(patch: Partial<EngineState> = {}): void {
    this.h.set({ ...patch, pages: publishStrip(this.h.slots) });
  }

  /** Turns only on this machine. */
  private localOnly(): boolean {
    const h = this.h;
    const s = h.state();
    return s.closed || h.kind === 'group' || (h.kind === 'workspace' && !h.owner);
  }

  goPage(id: string): void {
    const h = this.h;
    const s = h.state();
    if (!isLive(h.slots, id) || id === s.viewPageId) return;
    h.closeEdits();
    if (this.localOnly()) return this.localTurn(id);
    if (!s.leads) return this.localTurn(id);
    const prevCurrent = s.currentPageId;
    const prevView = s.viewPageId;
    if (!this.sendTurn(id, prevCurrent, prevView)) return;
    h.set({ currentPageId: id, viewPageId: id, selection: [] });
    h.loadPage(id);
  }

  private sendTurn(id: string, prevCurrent: string, prevView: string): boolean {
    const h = this.h;
    const opId = h.outbox.send(ops.setCurrentPage(id), () => {
      if (h.state().currentPageId === id) h.set({ currentPageId: prevCurrent, viewPageId: h.state().viewPageId === id ? prevView : h.state().viewPageId });
    });
    if (opId) h.outbox.pageChanges.add(opId);
    return opId !== '';
  }

  private localTurn(id: string): void {
    const h = this.h;
    const s = h.state();
    if (h.kind === 'group') h.endStroke();
    const group = h.kind === 'group';
    if (group && this.h.presenting() && !s.closed) this.sendTurn(id, s.currentPageId, s.viewPageId);
    h.set({ viewPageId: id, ...(group ? { currentPageId: id } : {}), browsing: h.kind === 'board' && !s.closed && id !== s.currentPageId });
    h.loadPage(id);
  }

  private neighbour(by: number): string | null {
    const live = strip(this.h.slots);
    const at = live.findIndex((p) => p.id === this.h.state().viewPageId);
    return live[at + by]?.id ?? null;
  }

  goPrev(): void {
    const id = this.neighbour(-1);
    if (id) this.goPage(id);
  }

  goNext(): void {
    const id = this.neighbour(1);
    if (id) this.goPage(id);
  }

  /** A student on the shared board looks at another page while the follow lock is off. */
  browsePage(id: string): void {
    const h = this.h;
    const s = h.state();
    if (h.kind !== 'board' || s.leads || s.closed || s.viewLocked || !isLive(h.slots, id) || id === s.viewPageId) return;
    h.closeEdits();
    h.endStroke();
    h.set({ viewPageId: id, browsing: id !== s.currentPageId });
    h.loadPage(id);
  }

  browseBy(step: 1 | -1): void {
    const id = this.neighbour(step);
    if (id) this.browsePage(id);
  }

  backToTeacherPage(): void {
    const h = this.h;
    const s = h.state();
    if (s.viewPageId === s.currentPageId) {
      if (s.browsing) h.set({ browsing: false });
      return;
    }
    h.set({ browsing: false, viewPageId: s.currentPageId });
    h.loadPage(s.currentPageId);
  }

  /** An own page put in here before the server has it; "" when nothing went out. */
  insertPage(id: string, idx: number, background?: Background, link?: { boardId: string; pageId: string }): { opId: string; done: Promise<number> } {
    const h = this.h;
    if (h.state().closed || h.slots.has(id)) return { opId: '', done: Promise.reject(new Error('closed')) };
    const prev = { current: h.state().currentPageId, view: h.state().viewPageId };
    insertLocal(h.slots, id, idx, background);
    this.publish();
    const op = link ? ops.addLinkedPage(id, idx, link, background) : ops.addPage(id, idx, background);
    const sent = h.outbox.sendAndWait(op, () => {
      removeLocal(h.slots, id);
      const s = h.state();
      const fallback = (p: string) => (isLive(h.slots, p) ? p : (strip(h.slots)[0]?.id ?? ''));
      this.publish({
        currentPageId: s.currentPageId === id ? fallback(prev.current) : s.currentPageId,
        viewPageId: s.viewPageId === id ? fallback(prev.view) : s.viewPageId,
      });
    });
    if (sent.id) h.outbox.localPages.set(sent.id, id);
    sent.done.catch(() => {});
    return { opId: sent.id, done: sent.done };
  }

  /** The page limit of this board now. */
  limit(): number {
    return pageLimit(strip(this.h.slots));
  }

  private mayAdd(): boolean {
    const h = this.h;
    const s = h.state();
    if (s.closed) return false;
    return s.leads || (h.kind === 'group' && s.canWrite);
  }

  async addPage(background?: Background, at: { idx?: number; link?: { boardId: string; pageId: string } } = {}): Promise<string | null> {
    const h = this.h;
    if (!this.mayAdd()) return null;
    const live = strip(h.slots);
    const limit = pageLimit(live);
    if (live.length >= limit) {
      h.notice('bPageLimit', { limit });
      return null;
    }
    const viewed = h.slots.get(h.state().viewPageId)?.info.background;
    const bg = background ?? (at.idx === undefined && !at.link ? viewed : undefined);
    h.closeEdits();
    const id = h.newId();
    const end = live.reduce((m, p) => Math.max(m, p.idx + 1), 0);
    const idx = at.idx === undefined ? end : Math.max(0, Math.min(at.idx, end));
    const { opId, done } = this.insertPage(id, idx, bg, at.link);
    if (!opId) return null;
    h.set({ currentPageId: id, viewPageId: id, selection: [] });
    h.thumbnailNow(id);
    try {
      await done;
    } catch {
      return null;
    }
    const s = h.state();
    if (s.currentPageId === id && (s.leads || this.h.presenting())) this.sendTurn(id, id, id);
    return id;
  }

  insertBlankAfter(pageId: string): Promise<string | null> {
    const info = this.h.slots.get(pageId)?.info;
    if (!info || info.deleted) return Promise.resolve(null);
    return this.addPage('plain', { idx: info.idx + 1 });
  }

  /** The live page linked to a slide of the material. */
  linkedPageOf(sourcePageId: string): string | null {
    for (const p of strip(this.h.slots)) if (p.link?.pageId === sourcePageId) return p.id;
    return null;
  }

  /** Opens a slide's solution page, adding one linked to it when there is none. */
  async openSolvePage(link: { boardId: string; pageId: string }): Promise<string | null> {
    const known = this.linkedPageOf(link.pageId);
    if (known) {
      this.goPage(known);
      return known;
    }
    return this.addPage(undefined, { link });
  }

  async deletePage(id: string): Promise<void> {
    const h = this.h;
    const s = h.state();
    const slot: PageSlot | undefined = h.slots.get(id);
    if (!s.leads || s.closed || this.deleting || !slot || slot.info.deleted) return;
    if (strip(h.slots).length <= 1) {
      h.notice('bOnePage');
      return;
    }
    h.closeEdits();
    if (slot.info.assigned) {
      h.notice('wsAssignedKeep');
      return;
    }
    if ((slot.info.sourceIdx ?? 0) > 0) {
      h.notice('mediaSourceKeep');
      return;
    }
    const neighbour = neighbourOf(h.slots, id) ?? '';
    const prev = { current: s.currentPageId, view: s.viewPageId };
    slot.info.deleted = true;
    const patch: Partial<EngineState> = {};
    if (s.currentPageId === id) patch.currentPageId = neighbour;
    if (s.viewPageId === id) patch.viewPageId = neighbour;
    this.publish(patch);
    if (patch.viewPageId) h.loadPage(patch.viewPageId);
    this.deleting = true;
    try {
      await h.outbox.sendAndWait(ops.deletePage(id), () => {
        slot.info.deleted = false;
        this.publish({ currentPageId: prev.current, viewPageId: prev.view });
      }).done;
      h.notice('bDeleted');
    } finally {
      this.deleting = false;
    }
  }
}
