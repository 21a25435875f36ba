// Commands only a teacher viewer reaches: clearing a page (all, students,
// or chosen authors) with its restore window, finding the owners of a
// page's objects, backgrounds, board options and the permission command,
// and the notices of other teachers' and students' actions.

import { ClearScope, ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { Background } from '../model/background';
import { deleteObject, setObject } from '../model/boxes';
import { ops, type PermDelta } from '../model/ops';
import type { BObject, BoardOptions, PageState, Perm } from '../model/types';
import { fromU64 } from '../model/units';
import type { BoardSync, OpDelivery } from '../sync/board-sync';
import type { UndoEntry } from '../undo/undo';
import { permAfter } from './board-level';
import type { ReceivedClears } from './clears';
import type { EngineNoticeKey } from './notices';
import { BoardCommandError, type Outbox } from './outbox';
import type { Slots } from './pages';
import type { UndoCommands } from './undo-commands';
import type { AuthorInk } from '../writers/writers';
import { LATE_WINDOW_MS, type BoardKind, type EngineState, type EngineTimers, type Viewer } from './types';

export const CLEAR_ACK_MS = 10000;
export const CLEAR_UNDO_MS = 10000;
export const PERM_ACK_MS = 5000;
export const PERM_EDITOR_MS = 5000;
const OWNER_ROUND = 500;
const OWNER_ROUNDS = 100;

export type ClearTarget = { scope: 'all' } | { scope: 'students' } | { scope: 'authors'; uids: readonly string[] };

export interface ClearUndoInfo {
  pageId: string;
  target: ClearTarget;
  count: number;
  names: string[];
  until: number;
}

export interface PermEditor {
  uid: string;
  name: string;
  at: number;
}

export interface TeacherHost {
  kind: BoardKind;
  viewer: Viewer;
  owner: boolean;
  staff(): ReadonlySet<string>;
  timers: EngineTimers;
  now(): number;
  sync: Pick<BoardSync, 'getState' | 'loadOps'>;
  slots: Slots;
  outbox: Outbox;
  undo: UndoCommands;
  clears: ReceivedClears;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  page(id: string): PageState | null;
  ownersOf(pageId: string): Map<string, string>;
  nameOf(uid: string): string;
  labelOf(uid: string): string;
  pagePosition(id: string): number;
  repaint(pageId: string, thumbNow?: boolean): void;
  repaintLive(): void;
  publishStrip(): void;
}

interface OwnClear {
  opId: string;
  pageId: string;
  seq: number | null;
  objs: BObject[];
  owners: Map<string, string>;
  entry: UndoEntry | null;
  info: ClearUndoInfo;
  waiters: ((seq: number) => void)[];
  offerTimer: unknown;
}

/** Strokes count once however many pieces they were cut into. */
export function strokeCount(objs: Iterable<BObject>): number {
  const keys = new Set<string>();
  for (const o of objs) keys.add(o.groupId || o.id);
  return keys.size;
}

const hasMath = (o: BObject) => o.type === ObjectType.TEXT && !!o.props.runs?.some((r) => r.math !== undefined);

export class TeacherCommands {
  private own: OwnClear | null = null;
  /** Own clears withdrawn after their wait: op id → page. */
  private readonly withdrawn = new Map<string, string>();
  private readonly complete = new Set<string>();
  private readonly resolving = new Map<string, Promise<void>>();
  private readonly late = new Map<string, { count: Set<string>; pages: Set<number>; timer: unknown }>();
  private editorTimer: unknown = null;

  constructor(private readonly h: TeacherHost) {}

  dispose(): void {
    if (this.own?.offerTimer != null) this.h.timers.clearTimeout(this.own.offerTimer);
    for (const l of this.late.values()) this.h.timers.clearTimeout(l.timer);
    if (this.editorTimer !== null) this.h.timers.clearTimeout(this.editorTimer);
  }

  private isStaff(uid: string): boolean {
    return uid === this.h.viewer.id || this.h.staff().has(uid);
  }

  ownerOf(pageId: string, id: string): string | undefined {
    return this.h.ownersOf(pageId).get(id);
  }

  /** The objects of a page a target reaches. */
  inScope(target: ClearTarget, pageId: string): BObject[] {
    const page = this.h.page(pageId);
    if (!page) return [];
    const all = [...page.objects.values()];
    const workOwner = this.h.kind === 'workspace' ? this.h.state().perm.ownerUid : undefined;
    const pick = all.filter((o) => {
      const owner = this.ownerOf(pageId, o.id);
      if (workOwner && owner === workOwner) return false;
      if (target.scope === 'all') return true;
      if (target.scope === 'students') return owner !== undefined && owner !== '' && !this.isStaff(owner);
      return owner !== undefined && target.uids.includes(owner);
    });
    return pick;
  }

  /** Reads the page's ops from the start for objects whose owner is not known (older snapshots carry none). */
  resolveOwners(pageId: string): Promise<void> {
    const h = this.h;
    const page = h.page(pageId);
    if (!page || this.complete.has(pageId)) return Promise.resolve();
    const owners = h.ownersOf(pageId);
    if ([...page.objects.keys()].every((id) => owners.get(id))) return Promise.resolve();
    const running = this.resolving.get(pageId);
    if (running) return running;
    const run = (async () => {
      let since = 0;
      for (let round = 0; round < OWNER_ROUNDS; round++) {
        const r = await h.sync.loadOps(since, OWNER_ROUND, pageId);
        for (const e of r.ops) {
          since = Math.max(since, fromU64(e.seq));
          const k = e.op?.kind;
          if (k?.case === 'addObject' && k.value.object && !owners.get(k.value.object.id)) owners.set(k.value.object.id, k.value.object.uid || e.uid);
        }
        if (!r.more || r.ops.length === 0) break;
      }
      this.complete.add(pageId);
    })().finally(() => this.resolving.delete(pageId));
    this.resolving.set(pageId, run);
    return run;
  }

  isComplete(pageId: string): boolean {
    return this.complete.has(pageId);
  }

  /** A page read again may hold objects of unknown owner once more. */
  pageReloaded(pageId: string): void {
    this.complete.delete(pageId);
  }

  authorsOnPage(pageId: string): AuthorInk[] {
    const byUid = new Map<string, BObject[]>();
    for (const o of this.h.page(pageId)?.objects.values() ?? []) {
      const uid = this.ownerOf(pageId, o.id);
      if (!uid || this.isStaff(uid)) continue;
      const list = byUid.get(uid) ?? [];
      list.push(o);
      byUid.set(uid, list);
    }
    const out = [...byUid].map(([uid, objs]) => ({ uid, name: this.h.nameOf(uid), count: strokeCount(objs) }));
    return out.sort((a, b) => b.count - a.count || a.name.localeCompare(b.name, 'vi'));
  }

  inkCountFor(target: ClearTarget, pageId: string): number {
    return strokeCount(this.inScope(target, pageId).filter((o) => !hasMath(o)));
  }

  mathCountFor(target: ClearTarget, pageId: string): number {
    let n = 0;
    for (const o of this.inScope(target, pageId)) n += o.props.runs?.filter((r) => r.math !== undefined).length ?? 0;
    return n;
  }

  mathObjectsFor(target: ClearTarget, pageId: string): BObject[] {
    return this.inScope(target, pageId).filter(hasMath);
  }

  highlightedObjects(): string[] {
    const uid = this.h.state().highlightUid;
    const pageId = this.h.state().viewPageId;
    if (!uid) return [];
    return [...(this.h.page(pageId)?.objects.keys() ?? [])].filter((id) => this.ownerOf(pageId, id) === uid);
  }

  highlightAuthor(uid: string | null): void {
    this.h.set({ highlightUid: uid });
    this.h.repaintLive();
  }

  private mayClear(): boolean {
    const h = this.h;
    const s = h.state();
    if (!h.viewer.isTeacher || s.closed) return false;
    return h.kind !== 'workspace' || !!s.perm.showcase;
  }

  /** Removes what a target reaches once the server has it; resolves with the number of strokes. */
  async clear(target: ClearTarget, pageId: string): Promise<number> {
    const h = this.h;
    if (!this.mayClear()) return 0;
    if (h.kind === 'workspace' && target.scope !== 'authors') return 0;
    if (target.scope !== 'all') await this.resolveOwners(pageId);
    const objs = this.inScope(target, pageId);
    if (target.scope !== 'all' && objs.length === 0) return 0;
    const count = strokeCount(objs);
    const op =
      target.scope === 'all'
        ? ops.clearPage(pageId)
        : ops.clearScoped(pageId, target.scope === 'students' ? ClearScope.STUDENTS : ClearScope.AUTHORS, target.scope === 'authors' ? target.uids : [], []);
    const sent = h.outbox.sendAndWait(op, undefined, CLEAR_ACK_MS);
    if (!sent.id) throw new BoardCommandError('QUEUE_FULL');
    const owners = new Map<string, string>();
    for (const o of objs) {
      const u = this.ownerOf(pageId, o.id);
      if (u) owners.set(o.id, u);
    }
    const names = target.scope === 'authors' ? target.uids.map((u) => h.nameOf(u)) : [];
    this.endOffer();
    const own: OwnClear = {
      opId: sent.id,
      pageId,
      seq: null,
      objs,
      owners,
      entry: target.scope === 'all' ? { kind: 'clear', pageId, objs, owners } : null,
      info: { pageId, target, count, names, until: 0 },
      waiters: [],
      offerTimer: null,
    };
    this.own = own;
    let seq: number;
    try {
      seq = await sent.done;
    } catch (e) {
      if (this.own === own) this.own = null;
      if (e instanceof BoardCommandError && e.code === 'ACK_TIMEOUT') this.withdrawn.set(sent.id, pageId);
      throw e;
    }
    this.landed(own, seq);
    return count;
  }

  private landed(own: OwnClear, seq: number): void {
    const h = this.h;
    own.seq = seq;
    const page = h.page(own.pageId);
    if (page) {
      const gone = new Set<string>();
      for (const o of own.objs) {
        if (!page.objects.has(o.id)) continue;
        deleteObject(page, o.id);
        page.locks.delete(o.id);
        page.lockAt.delete(o.id);
        gone.add(o.id);
      }
      if (gone.size > 0 && h.state().selection.some((id) => gone.has(id))) h.set({ selection: h.state().selection.filter((id) => !gone.has(id)) });
    }
    h.clears.save(own.pageId, seq, own.objs, own.owners);
    h.repaint(own.pageId);
    for (const w of own.waiters.splice(0)) w(seq);
    if (this.own !== own) return;
    own.info.until = h.now() + CLEAR_UNDO_MS;
    own.offerTimer = h.timers.setTimeout(() => this.endOffer(own), CLEAR_UNDO_MS);
    h.set({ lastClear: { ...own.info } });
    if (own.entry) {
      h.undo.push(own.entry);
      h.notice('bCleared', { n: h.pagePosition(own.pageId) });
    }
  }

  private endOffer(only?: OwnClear): void {
    const own = this.own;
    if (!own || (only && own !== only)) return;
    if (own.offerTimer !== null) this.h.timers.clearTimeout(own.offerTimer);
    this.own = null;
    if (this.h.state().lastClear) this.h.set({ lastClear: null });
  }

  /** The undo of the own restorable clear ends the offer (no double restore). */
  entryHandled(entry: UndoEntry): void {
    if (this.own && this.own.entry === entry) this.endOffer();
  }

  /** An own clear's echo, or one withdrawn after its wait that the server applied after all. */
  echo(d: OpDelivery): void {
    const pageId = this.withdrawn.get(d.op.opId);
    if (pageId === undefined) return;
    this.withdrawn.delete(d.op.opId);
    this.h.notice('bCleared', { n: this.h.pagePosition(pageId) });
    this.h.set({ clearsLanded: this.h.state().clearsLanded + 1 });
  }

  /** Puts the own clear back within its window. */
  async undoClear(): Promise<void> {
    const h = this.h;
    const own = this.own;
    if (!own) return;
    const seq = own.seq ?? (await new Promise<number>((r) => own.waiters.push(r)));
    const page = h.page(own.pageId);
    const back: BObject[] = [];
    if (page) {
      for (const o of own.objs) {
        if (page.objects.has(o.id)) continue;
        setObject(page, o);
        const u = own.owners.get(o.id);
        if (u) h.ownersOf(own.pageId).set(o.id, u);
        back.push(o);
      }
    }
    if (own.entry) h.undo.remove(own.entry);
    this.endOffer(own);
    h.repaint(own.pageId);
    await h.outbox.sendAndWait(ops.restore(own.pageId, seq), () => {
      const p = h.page(own.pageId);
      if (p) for (const o of back) if (p.objects.has(o.id)) deleteObject(p, o.id);
      h.repaint(own.pageId);
    }).done;
  }

  clearCorrections(pageId: string): Promise<number> {
    const ownerUid = this.h.state().perm.ownerUid;
    const authors = new Set<string>();
    for (const id of this.h.page(pageId)?.objects.keys() ?? []) {
      const u = this.ownerOf(pageId, id);
      if (u && u !== ownerUid) authors.add(u);
    }
    if (authors.size === 0) return Promise.resolve(0);
    return this.clear({ scope: 'authors', uids: [...authors] }, pageId);
  }

  private leadsBackground(): boolean {
    const h = this.h;
    return h.kind === 'workspace' ? h.owner : h.kind === 'board' && h.viewer.isTeacher;
  }

  async setBackground(background: Background, pageId: string): Promise<void> {
    const h = this.h;
    const slot = h.slots.get(pageId);
    if (!this.leadsBackground() || h.state().closed || !slot || (slot.info.sourceIdx ?? 0) > 0) return;
    const prev = slot.info.background ?? 'plain';
    if (prev === background) return;
    const put = (bg: Background) => {
      if (bg === 'plain') delete slot.info.background;
      else slot.info.background = bg;
      if (slot.page) {
        if (bg === 'plain') delete slot.page.background;
        else slot.page.background = bg;
      }
      h.publishStrip();
      h.repaint(pageId, true);
    };
    put(background);
    try {
      await h.outbox.sendAndWait(ops.setPageBackground(pageId, background)).done;
    } catch (e) {
      put(prev);
      throw e;
    }
  }

  async setBoardOptions(patch: Partial<BoardOptions>): Promise<void> {
    const h = this.h;
    const s = h.state();
    if (!h.viewer.isTeacher || h.kind === 'workspace' || s.closed) return;
    const prev = s.options;
    h.set({ options: { ...prev, ...patch } });
    if (patch.showAuthors) {
      void this.resolveOwners(s.viewPageId).then(() => h.repaintLive());
      h.repaintLive();
    }
    try {
      await h.outbox.sendAndWait(ops.setBoardOptions(patch)).done;
    } catch (e) {
      h.set({ options: prev });
      throw e;
    }
  }

  async setPermission(writers: readonly string[], auto: boolean, delta?: PermDelta): Promise<void> {
    const h = this.h;
    const s = h.state();
    if (!h.viewer.isTeacher || h.kind === 'workspace' || s.closed) return;
    // A permission change must never land minutes late.
    if (h.sync.getState().status !== 'online') throw new BoardCommandError('offline');
    const list = [...new Set(writers)];
    const prev: Perm = s.perm;
    h.set({ perm: permAfter(prev, list, auto) });
    try {
      await h.outbox.sendAndWait(ops.setPermission(list, auto, delta), () => h.set({ perm: prev }), PERM_ACK_MS).done;
    } catch (e) {
      if (h.state().perm !== prev) h.set({ perm: prev });
      throw e;
    }
    const added = list.filter((u) => !prev.writers.includes(u)).length;
    const removed = prev.writers.filter((u) => !list.includes(u)).length;
    if (added > 1 && removed === 0) h.notice('bPermGrantedN', { count: added });
    else if (removed > 1 && added === 0) h.notice('bPermRevokedN', { count: removed });
  }

  /** Another teacher's SetPermission: shown to this teacher for a while. */
  otherEditor(uid: string): void {
    const h = this.h;
    if (!h.viewer.isTeacher || !uid || uid === h.viewer.id) return;
    if (this.editorTimer !== null) h.timers.clearTimeout(this.editorTimer);
    h.set({ permEditor: { uid, name: h.labelOf(uid) || h.nameOf(uid), at: h.now() } });
    this.editorTimer = h.timers.setTimeout(() => {
      this.editorTimer = null;
      h.set({ permEditor: null });
    }, PERM_EDITOR_MS);
  }

  /** A student's strokes drained late from their offline queue: one notice per student per 700 ms. */
  lateOp(d: OpDelivery): void {
    const h = this.h;
    const k = d.op.kind;
    if (k.case !== 'addObject' || !k.value.object) return;
    let g = this.late.get(d.uid);
    if (g) h.timers.clearTimeout(g.timer);
    else this.late.set(d.uid, (g = { count: new Set(), pages: new Set(), timer: null }));
    g.count.add(k.value.object.groupId || k.value.object.id);
    g.pages.add(h.pagePosition(d.op.pageId));
    const uid = d.uid;
    const grp = g;
    g.timer = h.timers.setTimeout(() => {
      this.late.delete(uid);
      const ps = [...grp.pages].sort((a, b) => a - b);
      const pages = ps.length === 1 ? String(ps[0]) : `${ps[0]}–${ps[ps.length - 1]}`;
      h.notice('bLate', { name: h.nameOf(uid), count: grp.count.size, pages, uid });
    }, LATE_WINDOW_MS);
  }
}
