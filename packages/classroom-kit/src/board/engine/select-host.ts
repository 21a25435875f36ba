// What the select tool's modules read and call on the engine.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import type { XfBegin, XfHitArgs, XfUpdate } from '../core/board-core';
import type { XfHandle } from '../core/records';
import { toBinary } from '@bufbuild/protobuf';
import { ObjectPropsSchema } from '../../generated/moravine/collab/v1/op_pb';
import { setObject } from '../model/boxes';
import { toProtoProps } from '../model/convert';
import type { Rect } from '../model/geometry';
import { ops } from '../model/ops';
import type { BObject, BProps, PageState } from '../model/types';
import type { IntXf } from '../transform';
import type { EngineNoticeKey } from './notices';
import type { DrawingHandle, UndoEntry } from './seams';
import type { BoardKind, EngineState, EngineTimers, Viewer } from './types';

/** The board core's transform calls. */
export interface XfCore {
  xfHit(a: XfHitArgs): XfHandle;
  xfBegin(a: XfBegin): boolean;
  xfUpdate(x: number, y: number, shift: boolean, alt: boolean): XfUpdate | undefined;
  xfEnd(): boolean;
}

export interface VertexPort {
  readonly dragging: boolean;
  press(x: number, y: number, tol: number): boolean;
  move(x: number, y: number, mods: { shift?: boolean; alt?: boolean }): void;
  release(): void;
  cancel(): void;
  handles(): number[] | null;
  preview(): BObject | null;
}

export interface SelectHost {
  readonly viewer: Viewer;
  readonly kind: BoardKind;
  readonly timers: EngineTimers;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  page(pageId: string): PageState | null;
  /** The viewed page when the viewer may write on it now, else null. */
  writablePage(): string | null;
  mayTouch(id: string, pageId: string): boolean;
  unitsPerPx(): number;
  /** The board area on screen now. */
  visible(): Rect;
  core(): XfCore | null;
  vertex: VertexPort;
  drawing(): boolean;
  setDrawing(h: DrawingHandle | null): void;
  emitStatic(): void;
  emitLive(): void;
  thumbnail(pageId: string): void;
  notice(key: EngineNoticeKey): void;
  send(op: Op, revert: () => void): string;
  /** One own TransformObjects; `refused` runs when the server refuses it. */
  transformObjects(pageId: string, ids: readonly string[], xf: IntXf, refused?: () => void): string;
  addObject(pageId: string, obj: BObject, o: { noUndo: boolean }): string;
  undoPush(entry: UndoEntry): void;
  /** An undo entry that lost everything it did. */
  undoDrop(entry: UndoEntry): void;
  newId(): string;
  now(): number;
}

/** Objects of the page the viewer may move: not pinned, and the viewer leads or owns them. */
export function movableOf(h: SelectHost, pageId: string, ids: readonly string[]): BObject[] {
  const page = h.page(pageId);
  if (!page) return [];
  const out: BObject[] = [];
  for (const id of ids) {
    const o = page.objects.get(id);
    if (o && !o.props.locked && h.mayTouch(id, pageId)) out.push(o);
  }
  return out;
}

// The server merges a SetProps into what it holds: a field one side has and
// the other leaves out would stay as it was there. Both sides carry it.
const NEUTRAL = { rotation: 0, locked: false, dashed: false, bold: false, italic: false } as const;

function bothCarry(a: BProps, b: BProps): [BProps, BProps] {
  const x = { ...a };
  const y = { ...b };
  for (const key of Object.keys(NEUTRAL) as (keyof typeof NEUTRAL)[]) {
    if (x[key] === undefined && y[key] !== undefined) (x as Record<string, unknown>)[key] = NEUTRAL[key];
    if (y[key] === undefined && x[key] !== undefined) (y as Record<string, unknown>)[key] = NEUTRAL[key];
  }
  return [x, y];
}

/** Sets props here, sends them with a revert to the old ones; the undo entry, or null when nothing went out. */
export function sendProps(h: SelectHost, pageId: string, id: string, was: BProps, next: BProps): UndoEntry | null {
  const [before, after] = bothCarry(was, next);
  const put = (props: BProps) => {
    const page = h.page(pageId);
    const o = page?.objects.get(id);
    if (!page || !o) return;
    setObject(page, { ...o, props });
  };
  put(after);
  const sent = h.send(ops.setProps(pageId, id, after), () => {
    put(before);
    h.emitStatic();
    h.set({});
  });
  return sent ? { kind: 'props', pageId, id, before, after } : null;
}


/** One undo entry for a user action of several changes. */
export function pushEntries(h: SelectHost, pageId: string, entries: UndoEntry[]): void {
  if (entries.length === 1) h.undoPush(entries[0]!);
  else if (entries.length > 1) h.undoPush({ kind: 'batch', pageId, items: entries });
}

/** Whether two props go on the wire alike. */
export function sameOnWire(a: BProps, b: BProps): boolean {
  const x = toBinary(ObjectPropsSchema, toProtoProps(a));
  const y = toBinary(ObjectPropsSchema, toProtoProps(b));
  return x.length === y.length && x.every((v, i) => v === y[i]);
}
