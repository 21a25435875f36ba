// What formula editing needs of the engine: the formula module and its
// sessions, a durable store for unsaved formulas, and the engine's pages,
// ops, text part and view. Also the one undoable write of a formula's props.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { applyToPage } from '../model/apply';
import { ops } from '../model/ops';
import type { BObject, BProps, PageState, RunStyle } from '../model/types';
import type { TextEdit } from '../engine/text-edit';
import type { EngineState, EngineTimers } from '../engine/types';
import type { UndoEntry } from '../undo/undo';
import type { LayoutOptions, TypingContext } from './api';
import type { EditCommand, EditOutput } from './edit-record';
import type { EditSnapshot } from './edit';
import type { MathResult } from './ops';
import type { MathSpace } from './math-space';
import type { MathUnsaved } from './mathedit';

/** What the engine needs of an editor session. */
export interface MathSessionLike {
  readonly alive: boolean;
  exec(command: EditCommand): MathResult<EditOutput>;
  snapshot(): EditSnapshot;
  close(): void;
}

/** The formula module as the engine sees it. */
export interface MathRuntimeHooks {
  ready(): boolean;
  /** Asks for the module and its fonts to load in the background. */
  request(): void;
  onReady(cb: () => void): () => void;
  onFailed(cb: () => void): () => void;
  open(ctx: TypingContext, latex: string, layout: LayoutOptions): MathResult<{ session: MathSessionLike; output: EditOutput }>;
  /** The text form of a LaTeX, for pasted formulas. */
  textOf(latex: string): string | null;
  classify(text: string, html: string, ctx: TypingContext, inFormula: boolean): MathResult<{ hasMath: boolean; runs: { kind: 'math' | 'text'; text: string }[] }>;
}

/** Unsaved formulas kept with the board's durable data across reloads. */
export interface UnsavedStore {
  load(): MathUnsaved[];
  save(list: readonly MathUnsaved[]): void;
}

export interface MathHost {
  viewerId: string;
  timers: EngineTimers;
  now(): number;
  newId(): string;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  page(id: string): PageState | null;
  writable(): boolean;
  mayTouch(id: string, pageId: string): boolean;
  runtime: MathRuntimeHooks;
  space: MathSpace;
  store: UnsavedStore | null;
  textEdit(): TextEdit | null;
  /** Takes the open text box out of the text part without ending its draft. */
  detachText(): void;
  /** Puts a text edit back as the open box, publishes it and sends its draft. */
  resumeText(te: TextEdit): void;
  tapText(x: number, y: number): 'new' | 'edit' | 'none';
  openTextBox(x: number, y: number, style: RunStyle): void;
  publishText(): void;
  finishText(): void;
  addObject(pageId: string, obj: BObject): string;
  send(op: Op, revert: () => void): string;
  undoPush(entry: UndoEntry): void;
  undoBoard(): boolean;
  repaintStatic(): void;
  thumbnail(pageId: string): void;
  select(id: string): void;
  clearSelection(): void;
  /** Board units per CSS pixel at the current scale. */
  unitsPerPx(): number;
  /** The draft of the host text box of a formula inside text is due. */
  draft(): void;
  /** Tells the student something about their formula. */
  notice?(key: 'bMathKept'): void;
}

/** A SetProps (after) or Delete (null), applied at once, undoable. */
export function sendTextProps(h: MathHost, page: PageState, pageId: string, obj: BObject, after: BProps | null): void {
  const before = obj.props;
  const op = after ? ops.setProps(pageId, obj.id, after) : ops.delete(pageId, obj.id);
  applyToPage(page, op, h.viewerId);
  h.repaintStatic();
  h.thumbnail(pageId);
  const sent = h.send(op, () => {
    const p = h.page(pageId);
    if (!p) return;
    if (after) p.objects.has(obj.id) && applyToPage(p, ops.setProps(pageId, obj.id, before), h.viewerId);
    else if (!p.objects.has(obj.id)) applyToPage(p, ops.addObject(pageId, obj), h.viewerId);
    h.repaintStatic();
  });
  if (sent) h.undoPush(after ? { kind: 'props', pageId, id: obj.id, before, after } : { kind: 'del', pageId, obj });
}
