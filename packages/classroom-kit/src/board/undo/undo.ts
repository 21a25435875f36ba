// Undo and redo of the viewer's own work. Nothing is ever taken out of the
// server's log: each step sends new ops, computed against the page as it
// is now, and re-added objects get new ids (the server refuses an id it
// has seen), which `renamed` follows for the entries still on the stacks.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model/ops';
import type { BObject, BProps } from '../model/types';
import { transformProps, xfInverse, xfValid, type IntXf } from '../transform';

export type UndoEntry =
  | { kind: 'add'; pageId: string; obj: BObject }
  | { kind: 'del'; pageId: string; obj: BObject }
  | { kind: 'props'; pageId: string; id: string; before: BProps; after: BProps }
  | { kind: 'clear'; pageId: string; objs: BObject[]; owners: ReadonlyMap<string, string> }
  | { kind: 'xform'; pageId: string; ids: string[]; t: IntXf }
  | { kind: 'z'; pageId: string; id: string; before: string; after: string }
  | { kind: 'batch'; pageId: string; items: UndoEntry[] };

export interface UndoState {
  readonly undo: readonly UndoEntry[];
  readonly redo: readonly UndoEntry[];
  /** Old object id → the id it was re-added under; shared by every state. */
  readonly renamed: Map<string, string>;
}

export const UNDO_MAX = 100;
/** Longest rename chain followed (a guard against a cycle). */
const RENAME_STEPS = 1000;
/** Ids per TransformObjects, as the server takes them. */
const XF_IDS_PER_OP = 300;

/** One op of a step; an AddObject names the id it re-adds and, from a clear, its saved owner. */
export interface UndoOp {
  op: Op;
  /** For an AddObject: the id of the object it brings back. */
  was?: string;
  /** For an AddObject from a clear: the owner at clear time. */
  owner?: string;
}

export interface UndoStep {
  state: UndoState;
  ops: UndoOp[];
  entry: UndoEntry | null;
}

export function newUndo(): UndoState {
  return { undo: [], redo: [], renamed: new Map() };
}

export function push(s: UndoState, entry: UndoEntry): UndoState {
  const undo = [...s.undo, entry];
  if (undo.length > UNDO_MAX) undo.splice(0, undo.length - UNDO_MAX);
  return { undo, redo: [], renamed: s.renamed };
}

export function onlyPage(s: UndoState, pageId: string): UndoState {
  const keep = (e: UndoEntry) => e.pageId === pageId;
  if (s.undo.every(keep) && s.redo.every(keep)) return s;
  return { undo: s.undo.filter(keep), redo: s.redo.filter(keep), renamed: s.renamed };
}

export function dropPage(s: UndoState, pageId: string): UndoState {
  const keep = (e: UndoEntry) => e.pageId !== pageId;
  if (s.undo.every(keep) && s.redo.every(keep)) return s;
  return { undo: s.undo.filter(keep), redo: s.redo.filter(keep), renamed: s.renamed };
}

/** Takes one entry out of both stacks (a clear restored by other means). */
export function without(s: UndoState, entry: UndoEntry): UndoState {
  if (!s.undo.includes(entry) && !s.redo.includes(entry)) return s;
  return { undo: s.undo.filter((e) => e !== entry), redo: s.redo.filter((e) => e !== entry), renamed: s.renamed };
}

export function currentId(renamed: ReadonlyMap<string, string>, id: string): string {
  let cur = id;
  for (let i = 0; i < RENAME_STEPS; i++) {
    const next = renamed.get(cur);
    if (next === undefined || next === cur) return cur;
    cur = next;
  }
  return cur;
}

/** One change of a step, before it becomes an op (pairs that cancel never cost an op). */
export type UndoChange =
  | { kind: 'add'; obj: BObject; was: string; owner?: string }
  | { kind: 'del'; id: string }
  | { kind: 'props'; id: string; props: BProps }
  | { kind: 'z'; id: string; zKey: string }
  | { kind: 'xform'; ids: string[]; t: IntXf }
  | { kind: 'clear' };

/**
 * The page's objects as a step's changes leave them: the page itself
 * below, the step's own writes above, so that a step costs what it
 * changes, not the size of the page.
 */
export class PageOverlay {
  private readonly over = new Map<string, BObject | null>();
  private cleared = false;

  constructor(private readonly base: ReadonlyMap<string, BObject>) {}

  get(id: string): BObject | undefined {
    const o = this.over.get(id);
    if (o !== undefined) return o ?? undefined;
    return this.cleared ? undefined : this.base.get(id);
  }

  has(id: string): boolean {
    return this.get(id) !== undefined;
  }

  set(id: string, o: BObject): void {
    this.over.set(id, o);
  }

  delete(id: string): void {
    this.over.set(id, null);
  }

  clear(): void {
    this.cleared = true;
    this.over.clear();
  }

  /** Whether any object is left. */
  any(): boolean {
    for (const o of this.over.values()) if (o) return true;
    if (this.cleared) return false;
    for (const id of this.base.keys()) if (this.over.get(id) !== null) return true;
    return false;
  }
}

/** The working copy a step's ops are computed on: the page's objects, updated change by change. */
export interface UndoWork {
  objects: PageOverlay;
  renamed: Map<string, string>;
  newId: () => string;
  out: UndoChange[];
}

function readd(w: UndoWork, obj: BObject, owner?: string): void {
  const id = w.newId();
  const was = currentId(w.renamed, obj.id);
  w.renamed.set(was, id);
  const fresh = { ...obj, id };
  w.objects.set(id, fresh);
  w.out.push(owner === undefined ? { kind: 'add', obj: fresh, was } : { kind: 'add', obj: fresh, was, owner });
}

function remove(w: UndoWork, id: string): void {
  const cur = currentId(w.renamed, id);
  if (!w.objects.has(cur)) return;
  w.objects.delete(cur);
  w.out.push({ kind: 'del', id: cur });
}

function props(w: UndoWork, id: string, p: BProps): void {
  const cur = currentId(w.renamed, id);
  const obj = w.objects.get(cur);
  if (!obj) return;
  w.objects.set(cur, { ...obj, props: p });
  w.out.push({ kind: 'props', id: cur, props: p });
}

function reorder(w: UndoWork, id: string, zKey: string): void {
  const cur = currentId(w.renamed, id);
  const obj = w.objects.get(cur);
  if (!obj) return;
  w.objects.set(cur, { ...obj, zKey });
  w.out.push({ kind: 'z', id: cur, zKey });
}

function xform(w: UndoWork, ids: readonly string[], t: IntXf | null): void {
  if (!t || !xfValid(t)) return;
  const present: string[] = [];
  for (const id of ids) {
    const cur = currentId(w.renamed, id);
    const obj = w.objects.get(cur);
    if (!obj) continue;
    w.objects.set(cur, { ...obj, props: transformProps(obj.type, obj.props, t) });
    present.push(cur);
  }
  if (present.length > 0) w.out.push({ kind: 'xform', ids: present, t });
}

/** Appends the ops that take entry back. */
export function inverse(e: UndoEntry, w: UndoWork): void {
  switch (e.kind) {
    case 'add':
      return remove(w, e.obj.id);
    case 'del':
      return readd(w, e.obj);
    case 'props':
      return props(w, e.id, e.before);
    case 'clear':
      for (const o of e.objs) readd(w, o, e.owners.get(o.id) ?? '');
      return;
    case 'xform':
      return xform(w, e.ids, xfInverse(e.t));
    case 'z':
      return reorder(w, e.id, e.before);
    case 'batch':
      for (let i = e.items.length - 1; i >= 0; i--) inverse(e.items[i]!, w);
  }
}

/** Appends the ops that do entry again. */
export function forward(e: UndoEntry, w: UndoWork): void {
  switch (e.kind) {
    case 'add':
      return readd(w, e.obj);
    case 'del':
      return remove(w, e.obj.id);
    case 'props':
      return props(w, e.id, e.after);
    case 'clear':
      if (w.objects.any()) w.out.push({ kind: 'clear' });
      w.objects.clear();
      return;
    case 'xform':
      return xform(w, e.ids, e.t);
    case 'z':
      return reorder(w, e.id, e.after);
    case 'batch':
      for (const item of e.items) forward(item, w);
  }
}

/**
 * Ids both added and deleted within one step lose both changes (and
 * whatever else the step did to them): undoing an eraser drag made of
 * several batches would otherwise add pieces only to delete them again.
 */
export function cancelPairs(list: UndoChange[]): UndoChange[] {
  const added = new Set<string>();
  const gone = new Set<string>();
  for (const c of list) {
    if (c.kind === 'add') added.add(c.obj.id);
    else if (c.kind === 'del' && added.has(c.id)) gone.add(c.id);
  }
  if (gone.size === 0) return list;
  const out: UndoChange[] = [];
  for (const c of list) {
    if (c.kind === 'add' ? gone.has(c.obj.id) : (c.kind === 'del' || c.kind === 'props' || c.kind === 'z') && gone.has(c.id)) continue;
    if (c.kind === 'xform') {
      const ids = c.ids.filter((id) => !gone.has(id));
      if (ids.length > 0) out.push(ids.length === c.ids.length ? c : { ...c, ids });
      continue;
    }
    out.push(c);
  }
  return out;
}

/** The ops of a step's changes; a move goes out in ops of at most 300 ids. */
export function toOps(pageId: string, list: readonly UndoChange[]): UndoOp[] {
  const out: UndoOp[] = [];
  for (const c of list) {
    switch (c.kind) {
      case 'add':
        out.push(c.owner === undefined ? { op: ops.addObject(pageId, c.obj), was: c.was } : { op: ops.addObject(pageId, c.obj), was: c.was, owner: c.owner });
        break;
      case 'del':
        out.push({ op: ops.delete(pageId, c.id) });
        break;
      case 'props':
        out.push({ op: ops.setProps(pageId, c.id, c.props) });
        break;
      case 'z':
        out.push({ op: ops.reorder(pageId, c.id, c.zKey) });
        break;
      case 'xform':
        for (let i = 0; i < c.ids.length; i += XF_IDS_PER_OP) out.push({ op: ops.transformObjects(pageId, c.ids.slice(i, i + XF_IDS_PER_OP), c.t) });
        break;
      case 'clear':
        out.push({ op: ops.clearPage(pageId) });
        break;
    }
  }
  return out;
}

export type PageObjects = (pageId: string) => ReadonlyMap<string, BObject> | null;

function step(s: UndoState, from: 'undo' | 'redo', objectsOf: PageObjects, newId: () => string): UndoStep {
  const src = s[from];
  const entry = src[src.length - 1];
  if (!entry) return { state: s, ops: [], entry: null };
  const rest = src.slice(0, -1);
  const state: UndoState =
    from === 'undo' ? { undo: rest, redo: [...s.redo, entry], renamed: s.renamed } : { undo: [...s.undo, entry], redo: rest, renamed: s.renamed };
  const page = objectsOf(entry.pageId);
  if (!page) return { state, ops: [], entry };
  const w: UndoWork = { objects: new PageOverlay(page), renamed: s.renamed, newId, out: [] };
  if (from === 'undo') inverse(entry, w);
  else forward(entry, w);
  return { state, ops: toOps(entry.pageId, cancelPairs(w.out)), entry };
}

/** The top undo entry goes to the redo stack; its inverse ops against the page now. */
export function undo(s: UndoState, objectsOf: PageObjects, newId: () => string): UndoStep {
  return step(s, 'undo', objectsOf, newId);
}

export function redo(s: UndoState, objectsOf: PageObjects, newId: () => string): UndoStep {
  return step(s, 'redo', objectsOf, newId);
}
