// Ops for a loaded page, delivered live or held while it loaded: the own
// echoes that must not be applied again, applying the rest, and what
// follows from each change (owners, selection, repaint).

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { applyToPage } from '../model/apply';
import { setObject } from '../model/boxes';
import { addOwnerOf } from '../model/perm';
import type { BObject, PageChange, PageState } from '../model/types';
import type { OpDelivery } from '../sync/board-sync';
import { xfOf } from '../transform';
import { remoteLanded } from './own-moves';
import type { Outbox } from './outbox';
import type { PageSlot } from './pages';
import type { EngineSeams } from './seams';
import type { BoardKind, DrawLayer, EngineState, Viewer } from './types';

const COMMITTED_IDS = 256;

export interface PageOpsHost {
  readonly kind: BoardKind;
  readonly viewer: Viewer;
  readonly seams: EngineSeams;
  readonly outbox: Outbox;
  now(): number;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  publishStrip(): void;
  ownersOf(pageId: string): Map<string, string>;
  drawAdded(pageId: string, page: PageState, obj: BObject): void;
  emitDraw(layer: DrawLayer): void;
  /** An object came for a stroke being drawn: the live stroke goes. */
  liveCommitted(id: string): void;
  dropLive(pageId: string | null): void;
  /** The page is read again from the server (an own move's echo that could not be replayed). */
  reloadPage?(pageId: string): void;
}

export class PageOps {
  /** Ids of objects committed lately: live frames of them are stale. */
  private readonly committed: string[] = [];
  /** Pieces the eraser cut again here before their Delete went out. */
  readonly cut = new Set<string>();

  constructor(private readonly h: PageOpsHost) {}

  isCommitted(id: string): boolean {
    return this.committed.includes(id);
  }

  /** An op for a loaded page, live or held while it loaded. */
  receive(slot: PageSlot, d: OpDelivery): void {
    const page = slot.page!;
    const op = d.op;
    const k = op.kind;
    if (d.seq <= page.seq) {
      // The page already holds this op (its snapshot or catch-up brought it):
      // an own one only settles what waited for its echo.
      if (d.own) this.settleEcho(op);
      return;
    }
    if (d.own) {
      if (k.case === 'addObject' && this.cut.has(k.value.object?.id ?? '')) {
        page.seq = d.seq;
        return;
      }
      if (k.case === 'delete') this.cut.delete(k.value.id);
      // An own move is on the page already unless it waited across a reload.
      const mine = k.case === 'transformObjects' ? this.h.outbox.transforms.get(op.opId) : undefined;
      if (mine) {
        this.h.outbox.transforms.delete(op.opId);
        page.seq = d.seq;
        if (mine.dirty) this.h.reloadPage?.(slot.info.id);
        return;
      }
    }
    const change = applyToPage(page, op, d.uid, d.seq, this.h.now());
    if (this.h.outbox.transforms.size > 0 && change.kind !== 'none') remoteLanded(page, op, (id) => this.h.outbox.transformsOf(slot.info.id, id));
    if (k.case === 'addObject' && k.value.object) this.h.ownersOf(slot.info.id).set(k.value.object.id, addOwnerOf(op, d.uid));
    this.afterChange(slot, d, change);
    if (!d.own && d.late && this.h.kind === 'board' && this.h.viewer.isTeacher) this.h.seams.late(d);
  }

  /**
   * A page just read from the server does not hold the own ops still
   * waiting for their ack (some perhaps sent by an earlier engine over the
   * same sync). When the page is no newer than what the sync has received,
   * none of them can be in it: they are applied now, moves kept as waiting
   * so their echo is not applied twice. A page newer than the sync's stream
   * may already hold them: nothing is applied, and their echoes (with a seq
   * past the page's) apply them then.
   */
  takePending(slot: PageSlot, pending: readonly Op[], syncSeq: number): void {
    const page = slot.page!;
    const pageId = slot.info.id;
    if (page.seq > syncSeq) {
      for (const op of pending) if (op.kind.case === 'transformObjects') this.h.outbox.transforms.delete(op.opId);
      return;
    }
    for (const op of pending) {
      const k = op.kind;
      if (k.case === 'addObject' && k.value.object && this.cut.has(k.value.object.id)) continue;
      applyToPage(page, op, this.h.viewer.id);
      if (k.case === 'addObject' && k.value.object) this.h.ownersOf(pageId).set(k.value.object.id, addOwnerOf(op, this.h.viewer.id));
      if (k.case === 'transformObjects' && !this.h.outbox.transforms.has(op.opId)) {
        this.h.outbox.transforms.set(op.opId, { pageId, ids: [...k.value.ids], xf: xfOf(k.value) });
      }
    }
  }

  private settleEcho(op: Op): void {
    const k = op.kind;
    if (k.case === 'transformObjects') this.h.outbox.transforms.delete(op.opId);
    if (k.case === 'delete') this.cut.delete(k.value.id);
  }

  private afterChange(slot: PageSlot, d: OpDelivery, change: PageChange): void {
    const pageId = slot.info.id;
    const page = slot.page!;
    const viewed = pageId === this.h.state().viewPageId;
    switch (change.kind) {
      case 'none':
        return;
      case 'view':
        if (viewed) this.h.seams.viewCommitted(pageId, page, d);
        return;
      case 'restore':
        if (!d.own) this.h.seams.restore(pageId, change.clearSeq, d);
        break;
      case 'background':
        if (page.background) slot.info.background = page.background;
        else delete slot.info.background;
        this.h.publishStrip();
        break;
      case 'clear': {
        this.h.seams.cleared(pageId, change, d);
        if (!change.partial) this.h.dropLive(pageId);
        const owners = this.h.ownersOf(pageId);
        for (const id of change.ids) owners.delete(id);
        const gone = new Set(change.ids);
        if (this.h.state().selection.some((id) => gone.has(id))) this.h.set({ selection: this.h.state().selection.filter((id) => !gone.has(id)) });
        break;
      }
      case 'delete':
        if (this.h.state().selection.includes(change.id)) this.h.set({ selection: this.h.state().selection.filter((id) => id !== change.id) });
        else this.h.set({});
        break;
      case 'props': {
        const pinned = page.objects.get(change.id)?.props.locked;
        if (pinned && !this.h.state().leads && this.h.state().selection.includes(change.id)) {
          this.h.set({ selection: this.h.state().selection.filter((id) => id !== change.id) });
        } else this.h.set({});
        break;
      }
      case 'lock':
      case 'transform':
        this.h.set({});
        break;
      case 'add':
        this.h.liveCommitted(change.id);
        this.committed.push(change.id);
        if (this.committed.length > COMMITTED_IDS) this.committed.shift();
        break;
      default:
        break;
    }
    if (viewed) {
      const added = change.kind === 'add' ? page.objects.get(change.id) : undefined;
      if (added) this.h.drawAdded(pageId, page, added);
      else this.h.emitDraw('static');
    }
    this.h.seams.thumbnail(pageId);
  }
}
