// The formula editor wired over the engine's internals: its host (pages,
// ops, the text part, the view), the module's readiness and sessions, the
// durable list of unsaved formulas, and its hooks into the seams.

import { RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import { fallbackText } from '../math/api';
import { MathEditSession } from '../math/edit';
import { pasteClassify } from '../math/packs';
import { canvasInkScan, MathSpace, type InkScan } from '../math/math-space';
import { MathEditor, type MathRuntimeHooks, type UnsavedStore } from '../math/mathedit-effects';
import type { MathUnsaved } from '../math/mathedit';
import { viewRectOf } from '../math/place';
import type { RunStyle } from '../model/types';
import type { TextParts } from './text-parts';
import type { EngineWiring } from './wiring';

type PageMath = typeof import('../math/runtime');

/**
 * The page's formula module. Its readiness module brings the web fonts
 * along, so it is loaded on first use rather than with the engine: a board
 * without formulas (or a plain Node run) never needs it.
 */
export function pageMathRuntime(): MathRuntimeHooks {
  let m: PageMath | null = null;
  const ready = new Set<() => void>();
  const failed = new Set<() => void>();
  const loaded = import('../math/runtime')
    .then((mod) => {
      m = mod;
      mod.onMathReady(() => ready.forEach((cb) => cb()));
      mod.onMathFailed(() => failed.forEach((cb) => cb()));
      if (mod.mathReady()) ready.forEach((cb) => cb());
    })
    .catch(() => failed.forEach((cb) => cb()));
  return {
    ready: () => m?.mathReady() ?? false,
    request: () => void loaded.then(() => m?.requestMath()),
    onReady: (cb) => (ready.add(cb), () => void ready.delete(cb)),
    onFailed: (cb) => (failed.add(cb), () => void failed.delete(cb)),
    open: (ctx, latex, layout) => MathEditSession.open(ctx, latex, layout),
    textOf: (latex) => {
      const r = fallbackText(latex);
      return r.ok ? r.value : null;
    },
    classify: (text, html, ctx, inFormula) => pasteClassify(text, html, ctx, inFormula),
  };
}

const UNSAVED_KEY = 'moravine.mathUnsaved.';

/** Unsaved formulas of a board in local storage; storage failures are silent. */
export function localUnsavedStore(boardId: string): UnsavedStore | null {
  const key = UNSAVED_KEY + boardId;
  const ls = (): Storage | null => {
    try {
      return typeof localStorage === 'undefined' ? null : localStorage;
    } catch {
      return null;
    }
  };
  return {
    load: () => {
      try {
        const raw = ls()?.getItem(key);
        const list = raw ? (JSON.parse(raw) as MathUnsaved[]) : [];
        return Array.isArray(list) ? list.filter((u) => u && typeof u.id === 'string' && typeof u.latex === 'string') : [];
      } catch {
        return [];
      }
    },
    save: (list) => {
      try {
        if (list.length === 0) ls()?.removeItem(key);
        else ls()?.setItem(key, JSON.stringify(list));
      } catch {
        // Full or refused storage: the list lives on in memory.
      }
    },
  };
}

export interface MathWiringExtra {
  texts: TextParts;
  view(): { x: number; y: number; zoom: number } | null;
  bgImage(pageId: string): { key: string; image: unknown } | null;
  select(id: string): void;
  undoBoard(): boolean;
  thumbnail(pageId: string): void;
  runtime?: MathRuntimeHooks;
  store?: UnsavedStore | null;
  scan?: InkScan;
}

export function mathEditor(e: EngineWiring, x: MathWiringExtra): MathEditor {
  const box = x.texts.box;
  const space = new MathSpace({ page: e.page, viewRect: () => viewRectOf(x.view()), bgImage: x.bgImage, scan: x.scan ?? canvasInkScan });
  const math = new MathEditor({
    viewerId: e.viewer.id,
    timers: e.timers,
    now: e.now,
    newId: e.newId,
    state: e.state,
    set: e.set,
    page: e.page,
    writable: e.writable,
    mayTouch: e.mayTouch,
    runtime: x.runtime ?? pageMathRuntime(),
    space,
    store: x.store === undefined ? localUnsavedStore(e.state().boardId) : x.store,
    textEdit: () => box.edit,
    detachText: () => box.detach(),
    resumeText: (te) => box.resume(te),
    tapText: (px, py) => box.tapText(px, py),
    openTextBox: (px, py, style: RunStyle) => box.openNew(px, py, style),
    publishText: () => e.set({ textEdit: box.edit?.id ?? null }),
    finishText: () => box.finishText(),
    addObject: (pageId, obj) => e.addObject(pageId, obj),
    send: (op, revert) => e.outbox.send(op, revert),
    undoPush: (entry) => e.seams.undoPush(entry),
    undoBoard: x.undoBoard,
    repaintStatic: () => e.emitDraw('static'),
    thumbnail: x.thumbnail,
    select: x.select,
    clearSelection: () => e.state().selection.length > 0 && e.set({ selection: [] }),
    unitsPerPx: e.unitsPerPx,
    draft: () => x.texts.sender.schedule(),
    notice: (key) => e.notice(key),
  });
  x.texts.fallbackDraft = () => math.draftSource();
  const seams = e.seams;
  // Closing edits (a change of tool, an own page turn) commits the formula first.
  const closeEdits = seams.closeEdits;
  seams.closeEdits = () => {
    math.finishMath();
    closeEdits();
  };
  const keepMath = seams.keepMath;
  seams.keepMath = () => math.keepMathDraft() || keepMath();
  const rejected = seams.rejected;
  seams.rejected = (reason, op, n) => {
    // A formula kept as unsaved shows in place, without a toast; a closed board still closes.
    if (!math.recordMathUnsaved(op, reason) || reason === RejectReason.BOARD_CLOSED) rejected(reason, op, n);
  };
  const writeBack = seams.writeBack;
  seams.writeBack = () => {
    writeBack();
    // After the current task: the sync settles its own state first.
    if (math.hasNoPerm()) e.timers.setTimeout(() => math.resendMathNoPerm(), 0);
  };
  const restyle = seams.restyle;
  seams.restyle = (patch) => {
    restyle(patch);
    if (patch.color !== undefined) math.restyle({ color: patch.color });
  };
  return math;
}
