// Copy, cut, paste and duplicate with the select tool, and pasting plain
// text as a new text box. The app clipboard holds copies of the objects;
// the system clipboard only a marker that finds them again.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { fitText, propsTooLarge } from '../model/convert';
import { withRuns } from '../model/runs';
import type { BObject, BProps, BRun, RunStyle } from '../model/types';
import { MATH_NEW_MIN } from '../math/mathedit';
import { nextZKey } from '../model/zkey';
import { clampShift, selectionFrame } from '../select/frame';
import { CLIP_MARKER_PREFIX, clonesForPaste, getClip, setClip } from '../select/paste';
import type { UndoEntry } from './seams';
import { pushEntries, type SelectHost } from './select-host';
import type { SelectCommands } from './select-commands';
import type { SelectGesture } from './select-gesture';

export const PASTE_STEP = 16;
const PASTE_TEXT_MAX = 2000;

/** The formula side of a paste onto the board. */
export interface BoardPasteMath {
  /** The paste's text and formula runs in the style, or null when it holds no formula (or the module is not there yet). */
  runs(text: string, html: string, style: RunStyle): BRun[] | null;
  /** A free place of the box near the view's centre, or null when nothing is writable. */
  place(box: { w: number; h: number }): { x: number; y: number } | null;
}

/** A paste that is one formula is written at least at the formula size. */
export function pastedRuns(runs: BRun[] | null, size: number): { size: number; runs: BRun[] | null } {
  if (!runs || runs.length !== 1 || !runs[0]!.math) return { size, runs };
  const fontSize = Math.max(size, MATH_NEW_MIN);
  return { size: fontSize, runs: [{ ...runs[0]!, fontSize }] };
}

export class SelectClip {
  /** Set once the formula editor is built. */
  formulas: BoardPasteMath | null = null;

  constructor(
    private readonly h: SelectHost,
    private readonly g: SelectGesture,
    private readonly c: SelectCommands,
  ) {}

  private selectedObjects(): BObject[] {
    const s = this.h.state();
    const page = this.h.page(s.viewPageId);
    return page ? s.selection.map((id) => page.objects.get(id)).filter((o): o is BObject => !!o) : [];
  }

  copySelection(): string | null {
    const objs = this.selectedObjects();
    if (objs.length === 0) return null;
    this.c.flushNudge();
    const s = this.h.state();
    const marker = CLIP_MARKER_PREFIX + this.h.newId();
    setClip({ boardId: s.boardId, pageId: s.viewPageId, objs: structuredClone(this.selectedObjects()), pasted: 0, marker });
    return marker;
  }

  cutSelection(): string | null {
    const marker = this.copySelection();
    if (marker) this.c.deleteSelected();
    return marker;
  }

  clipMarker(): string | null {
    return getClip()?.marker ?? null;
  }

  pasteClip(): boolean {
    this.c.flushNudge();
    const clip = getClip();
    const pageId = this.h.writablePage();
    if (!clip || !pageId) return false;
    const s = this.h.state();
    let objs = clip.objs;
    let off = 0;
    if (clip.boardId === s.boardId && clip.pageId === pageId) off = ++clip.pasted * PASTE_STEP;
    if (clip.boardId !== s.boardId) {
      // An image's asset belongs to its board.
      const kept = objs.filter((o) => o.type !== ObjectType.IMAGE);
      if (kept.length < objs.length) this.h.notice('bPasteImgOther');
      objs = kept;
    }
    return this.addCopies(pageId, objs, off);
  }

  duplicateSelection(): void {
    this.c.flushNudge();
    const pageId = this.h.writablePage();
    if (pageId) this.addCopies(pageId, this.selectedObjects(), PASTE_STEP);
  }

  private addCopies(pageId: string, objs: readonly BObject[], off: number): boolean {
    const frame = selectionFrame(objs);
    if (!frame) return false;
    const [dx, dy] = clampShift(frame, off, off);
    const copies = clonesForPaste(this.h.page(pageId), objs, dx, dy, () => this.h.newId(), this.h.now());
    const entries: UndoEntry[] = [];
    for (const c of copies) if (this.h.addObject(pageId, c, { noUndo: true })) entries.push({ kind: 'add', pageId, obj: c });
    pushEntries(this.h, pageId, entries);
    this.g.select(entries.map((e) => (e.kind === 'add' ? e.obj.id : '')));
    return entries.length > 0;
  }

  /**
   * Plain text from the system clipboard becomes a text box in the middle of
   * the view, on a free place near it when there is one; formulas in it
   * become formula runs once the formula module is there.
   */
  pasteText(text: string, html: string | null = null): void {
    this.c.flushNudge();
    const body = text.replace(/\r\n?/g, '\n').trim().slice(0, PASTE_TEXT_MAX);
    const pageId = this.h.writablePage();
    if (!body || !pageId) return;
    const s = this.h.state();
    const runs = this.formulas?.runs(body, html ?? '', { color: s.color, fontSize: s.fontSize, bold: s.bold, italic: s.italic }) ?? null;
    const { size, runs: sized } = pastedRuns(runs, s.fontSize);
    const lines = body.split('\n');
    const w = Math.max(...lines.map((l) => l.length)) * size * 0.6;
    const h = lines.length * size * 1.25;
    const v = this.h.visible();
    const free = this.formulas?.place({ w, h }) ?? null;
    const x = Math.min(1580, Math.max(0, free?.x ?? v.x + v.w / 2 - w / 2));
    const y = Math.min(880, Math.max(0, free?.y ?? v.y + v.h / 2 - h / 2));
    const props: BProps = fitText(sized ? withRuns({ points: [x, y] }, sized) : { points: [x, y], text: body, fontSize: size, color: s.color });
    if (propsTooLarge(props)) return;
    const obj: BObject = { id: this.h.newId(), type: ObjectType.TEXT, groupId: '', zKey: nextZKey(this.h.page(pageId), this.h.now()), props };
    if (!this.h.addObject(pageId, obj, { noUndo: false })) return;
    if (s.leads) this.g.select([obj.id]);
  }
}
