// Undo and redo in the engine: the stack of board/undo stepped, its ops
// applied here at once and sent, each with a revert that puts back the
// objects it touched. A teacher re-adding a student's object writes it on
// the student's behalf, so that it stays the student's.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { applyToPage } from '../model/apply';
import { deleteObject, setObject } from '../model/boxes';
import type { BObject, PageState } from '../model/types';
import { xfOf, type IntXf } from '../transform';
import { dropPage, newUndo, onlyPage, push, redo, undo, without, type UndoEntry, type UndoState, type UndoStep } from '../undo/undo';
import type { EngineNoticeKey } from './notices';
import type { EngineState, Viewer } from './types';

export interface UndoHost {
  viewer: Viewer;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  page(pageId: string): PageState | null;
  ownerOf(pageId: string, id: string): string | undefined;
  setOwner(pageId: string, id: string, uid: string): void;
  send(op: Op, revert: () => void): string;
  trackTransform(opId: string, pageId: string, ids: readonly string[], xf: IntXf): void;
  /** Applies, sends and tracks a move whose refusal takes back only its own effect. */
  moveObjects?(pageId: string, ids: readonly string[], xf: IntXf): string;
  repaint(pageId: string): void;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  pagePosition(pageId: string): number;
  /** Finishes a text edit; `eraser` also ends an eraser session. */
  finishEdits(eraser: boolean): void;
  /** The entry of an own clear still restorable: its offer ends. */
  entryHandled(entry: UndoEntry): void;
  newId(): string;
}

/** The ids an op changes on its page, for its revert. */
function touched(op: Op, page: PageState): string[] {
  const k = op.kind;
  switch (k.case) {
    case 'addObject':
      return k.value.object ? [k.value.object.id] : [];
    case 'delete':
    case 'setProps':
    case 'reorder':
      return [k.value.id];
    case 'transformObjects':
      return [...k.value.ids];
    case 'clearPage':
      return [...page.objects.keys()];
    default:
      return [];
  }
}

export class UndoCommands {
  private s: UndoState = newUndo();

  constructor(private readonly h: UndoHost) {}

  get stacks(): UndoState {
    return this.s;
  }

  private publish(next: UndoState): void {
    this.s = next;
    const canUndo = next.undo.length > 0;
    const canRedo = next.redo.length > 0;
    const st = this.h.state();
    if (st.canUndo !== canUndo || st.canRedo !== canRedo) this.h.set({ canUndo, canRedo });
  }

  push(entry: UndoEntry): void {
    this.publish(push(this.s, entry));
  }

  add(pageId: string, obj: BObject): void {
    this.push({ kind: 'add', pageId, obj });
  }

  keepPage(pageId: string): void {
    this.publish(onlyPage(this.s, pageId));
  }

  dropPage(pageId: string): void {
    this.publish(dropPage(this.s, pageId));
  }

  remove(entry: UndoEntry): void {
    this.publish(without(this.s, entry));
  }

  undoOnce(): boolean {
    this.h.finishEdits(true);
    return this.run(undo(this.s, (id) => this.h.page(id)?.objects ?? null, () => this.h.newId()), 'undo');
  }

  redoOnce(): boolean {
    this.h.finishEdits(false);
    return this.run(redo(this.s, (id) => this.h.page(id)?.objects ?? null, () => this.h.newId()), 'redo');
  }

  private run(r: UndoStep, dir: 'undo' | 'redo'): boolean {
    const h = this.h;
    this.publish(r.state);
    const e = r.entry;
    if (!e) return false;
    h.entryHandled(e);
    const page = h.page(e.pageId);
    if (page) {
      for (const u of r.ops) this.apply(e.pageId, page, u.op, u.was, u.owner);
      if (e.kind === 'clear') h.notice(dir === 'undo' ? 'bRestoredPage' : 'bCleared', { n: h.pagePosition(e.pageId) });
    }
    h.set({ selection: [] });
    h.repaint(e.pageId);
    return true;
  }

  private apply(pageId: string, page: PageState, op: Op, was: string | undefined, savedOwner: string | undefined): void {
    const h = this.h;
    const k = op.kind;
    if (k.case === 'addObject' && k.value.object) {
      const owner = savedOwner || (was ? h.ownerOf(pageId, was) : undefined) || h.viewer.id;
      // A teacher bringing back a student's object writes it for the student.
      k.value.object.uid = owner !== h.viewer.id && h.viewer.isTeacher ? owner : '';
      h.setOwner(pageId, k.value.object.id, owner);
    }
    if (k.case === 'transformObjects' && h.moveObjects) {
      h.moveObjects(pageId, k.value.ids, xfOf(k.value));
      return;
    }
    const before = new Map<string, BObject | undefined>();
    for (const id of touched(op, page)) before.set(id, page.objects.get(id));
    applyToPage(page, op, h.viewer.id);
    const opId = h.send(op, () => {
      const p = h.page(pageId);
      if (!p) return;
      for (const [id, o] of before) {
        if (o) setObject(p, o);
        else if (p.objects.has(id)) deleteObject(p, id);
      }
      h.repaint(pageId);
    });
    if (opId && k.case === 'transformObjects') h.trackTransform(opId, pageId, k.value.ids, xfOf(k.value));
  }
}
