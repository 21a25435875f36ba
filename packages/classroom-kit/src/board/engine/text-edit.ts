// The text box being typed: opening by a tap, the overlay's reports after
// each input, restyling, and the commit as one AddObject, SetProps or
// Delete. Typing writes into the TextEdit in place and publishes nothing,
// so a keystroke repaints no canvas.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { applyToPage } from '../model/apply';
import { fitText } from '../model/convert';
import { topAt } from '../model/hit';
import { ops } from '../model/ops';
import { hardWrapRuns, packRuns, runsOf, sameText, styleAt, styleRuns, textStyleOf, trimRuns, withRuns } from '../model/runs';
import { cutRuns } from '../model/text-box';
import type { BObject, BProps, BRun, PageState, RunStyle } from '../model/types';
import { TEXT_MAX } from '../model/vocab';
import { nextZKey } from '../model/zkey';
import type { UndoEntry } from '../undo/undo';
import type { DraftSource, TypedBox } from './text-drafts';

/** Units around a tap that still hit an existing box. */
export const TEXT_TAP_TOL = 4;

export interface TextEdit extends TypedBox {
  pageId: string;
  fresh: boolean;
  runs: BRun[];
  sel: [number, number] | null;
  styleRev: number;
  caretAt: number | null;
  hitAt: { x: number; y: number } | null;
  mathAsk: number;
}

export type TextScope = 'sel' | 'box' | 'new';

export interface TextStyleInfo extends RunStyle {
  scope: TextScope;
}

export interface TextEditDeps {
  viewerId: string;
  viewPageId(): string;
  page(id: string): PageState | null;
  writable(): boolean;
  mayTouch(id: string, pageId: string): boolean;
  newId(): string;
  now(): number;
  /** The toolbar's style for the next new box. */
  toolStyle(): RunStyle;
  /** The select tool's selection when that tool is held, else none. */
  selected(): readonly string[];
  addObject(pageId: string, obj: BObject): void;
  send(op: ReturnType<typeof ops.setProps>, revert: () => void): string;
  undoPush(e: UndoEntry): void;
  repaintStatic(): void;
  /** The open box changed identity or its style scope: publish. */
  publish(id: string | null): void;
  draft(): void;
  endDraft(id: string, pageId: string, edit: boolean): void;
}

const styleOfEdit = (t: TextEdit): RunStyle => ({ color: t.color, fontSize: t.fontSize, bold: t.bold, italic: t.italic });

export class TextPart {
  edit: TextEdit | null = null;
  private wraps: { id: string; read: () => number[] } | null = null;
  private scopeKey = '';

  constructor(private readonly d: TextEditDeps) {}

  /** A tap with the text tool: opens a new box, or one of the viewer's own boxes. */
  tapText(x: number, y: number): 'new' | 'edit' | 'none' {
    this.finishText();
    const pageId = this.d.viewPageId();
    const page = this.d.page(pageId);
    if (!page || !this.d.writable()) return 'none';
    const hit = topAt(page, x, y, TEXT_TAP_TOL);
    if (hit && hit.type === ObjectType.TEXT && !hit.props.locked && this.d.mayTouch(hit.id, pageId)) {
      const p = hit.props;
      const style = textStyleOf(p);
      const [ax = 0, ay = 0] = p.points ?? [];
      this.open({ id: hit.id, pageId, fresh: false, x: ax, y: ay, ...style, text: p.text ?? '', runs: runsOf(p), sel: null, styleRev: 0, caretAt: null, hitAt: { x: x - ax, y: y - ay }, mathAsk: 0 });
      this.d.repaintStatic();
      return 'edit';
    }
    const style = this.d.toolStyle();
    this.open({ id: this.d.newId(), pageId, fresh: true, x, y: Math.max(0, y - style.fontSize / 2), ...style, text: '', runs: [], sel: null, styleRev: 0, caretAt: null, hitAt: null, mathAsk: 0 });
    return 'new';
  }

  /** A new empty box at (x, y) in a given style (going on in text after a formula). */
  openNew(x: number, y: number, style: RunStyle): void {
    this.open({ id: this.d.newId(), pageId: this.d.viewPageId(), fresh: true, x, y, ...style, text: '', runs: [], sel: null, styleRev: 0, caretAt: null, hitAt: null, mathAsk: 0 });
  }

  /** Takes the open box out while a formula inside it is edited; its draft goes on. */
  detach(): void {
    if (!this.edit) return;
    this.edit = null;
    this.d.publish(null);
  }

  /** Puts a box back as the open one (after a formula inside it), and sends its draft. */
  resume(t: TextEdit): void {
    this.open(t);
    this.d.draft();
  }

  private open(t: TextEdit): void {
    this.edit = t;
    this.scopeKey = this.keyOf();
    this.d.publish(t.id);
  }

  /** The overlay's content after an input: runs, or plain text in the box style. */
  updateText(content: readonly BRun[] | string): void {
    const t = this.edit;
    if (!t) return;
    const given = typeof content === 'string' ? (content ? [{ text: content, ...styleOfEdit(t) }] : []) : content;
    const runs = cutRuns(packRuns(given), TEXT_MAX);
    t.runs = runs;
    t.text = runs.map((r) => r.text).join('');
    const first = runs[0];
    if (first) Object.assign(t, { color: first.color, fontSize: first.fontSize, bold: first.bold, italic: first.italic });
    if (t.sel && t.sel[1] > t.text.length) t.sel = null;
    this.d.draft();
  }

  setTextSel(sel: [number, number] | null): void {
    const t = this.edit;
    if (!t) return;
    t.sel = sel && sel[1] > sel[0] ? [sel[0], sel[1]] : null;
    this.republishIfScopeChanged();
  }

  shiftText(dy: number): void {
    const t = this.edit;
    if (!t) return;
    const y = Math.max(0, t.y + dy);
    if (Math.abs(y - t.y) < 0.5) return;
    t.y = y;
    this.d.draft();
    this.d.publish(t.id);
  }

  setTextWraps(id: string, read: (() => number[]) | null): void {
    if (read) this.wraps = { id, read };
    else if (this.wraps?.id === id) this.wraps = null;
  }

  /** Commits the open box, if any. */
  finishText(): void {
    const t = this.edit;
    if (!t) return;
    let soft: number[] = [];
    if (this.wraps?.id === t.id) {
      try {
        soft = this.wraps.read();
      } catch {
        soft = [];
      }
    }
    this.edit = null;
    this.d.endDraft(t.id, t.pageId, !t.fresh);
    this.d.publish(null);
    const page = this.d.page(t.pageId);
    if (!page || !this.d.writable()) {
      this.d.repaintStatic();
      return;
    }
    const runs = cutRuns(trimRuns(hardWrapRuns(t.runs, soft)), TEXT_MAX);
    if (t.fresh) {
      if (runs.length === 0) return;
      const props = fitText(withRuns({ points: [t.x, t.y] }, runs, styleOfEdit(t)));
      this.d.addObject(t.pageId, { id: t.id, type: ObjectType.TEXT, groupId: '', zKey: nextZKey(page, this.d.now()), props });
      return;
    }
    const obj = page.objects.get(t.id);
    if (!obj) return;
    if (runs.length === 0) {
      this.applySend(page, t.pageId, obj, null);
      return;
    }
    const next = fitText(withRuns({ ...obj.props, points: [t.x, t.y, ...(obj.props.points ?? []).slice(2)] }, runs, styleOfEdit(t)));
    if (sameText(next, obj.props) && next.points?.[1] === obj.props.points?.[1]) {
      this.d.repaintStatic();
      return;
    }
    this.applySend(page, t.pageId, obj, next);
  }

  /** A SetProps (after) or Delete (null), applied here at once, undoable. */
  private applySend(page: PageState, pageId: string, obj: BObject, after: BProps | null): void {
    const before = obj.props;
    const op = after ? ops.setProps(pageId, obj.id, after) : ops.delete(pageId, obj.id);
    applyToPage(page, op, this.d.viewerId);
    this.d.repaintStatic();
    const sent = this.d.send(op, () => {
      const p = this.d.page(pageId);
      if (!p) return;
      if (after) p.objects.has(obj.id) && applyToPage(p, ops.setProps(pageId, obj.id, before), this.d.viewerId);
      else if (!p.objects.has(obj.id)) applyToPage(p, ops.addObject(pageId, obj), this.d.viewerId);
      this.d.repaintStatic();
    });
    if (!sent) return;
    this.d.undoPush(after ? { kind: 'props', pageId, id: obj.id, before, after } : { kind: 'del', pageId, obj });
  }

  /** Restyles the selection, else the whole open box; false when no box is open. */
  restyle(patch: Partial<RunStyle>): boolean {
    const t = this.edit;
    if (!t) return false;
    const len = t.text.length;
    const [a, z] = t.sel ?? [0, len];
    const whole = a <= 0 && z >= len;
    if (patch.fontSize !== undefined && t.fresh && whole) t.y = Math.max(0, t.y + (t.fontSize - patch.fontSize) / 2);
    if (len === 0 || whole) Object.assign(t, patch);
    if (len > 0) {
      t.runs = styleRuns(t.runs, a, z, patch);
      const first = t.runs[0]!;
      Object.assign(t, { color: first.color, fontSize: first.fontSize, bold: first.bold, italic: first.italic });
    }
    t.styleRev++;
    this.scopeKey = this.keyOf();
    this.d.draft();
    this.d.publish(t.id);
    return true;
  }

  /**
   * With the select tool holding only text boxes: every run of those boxes
   * takes the patch, one SetProps each, undone as one step.
   */
  restyleSelected(patch: Partial<RunStyle>): boolean {
    const boxes = this.selectedTexts();
    if (!boxes) return false;
    const pageId = this.d.viewPageId();
    const page = this.d.page(pageId)!;
    const items: UndoEntry[] = [];
    for (const obj of boxes) {
      const runs = runsOf(obj.props);
      const after = fitText(withRuns(obj.props, styleRuns(runs, 0, obj.props.text?.length ?? 0, patch), { ...textStyleOf(obj.props), ...patch }));
      if (sameText(after, obj.props)) continue;
      const before = obj.props;
      const op = ops.setProps(pageId, obj.id, after);
      applyToPage(page, op, this.d.viewerId);
      const sent = this.d.send(op, () => {
        const p = this.d.page(pageId);
        if (p?.objects.has(obj.id)) applyToPage(p, ops.setProps(pageId, obj.id, before), this.d.viewerId);
        this.d.repaintStatic();
      });
      if (sent) items.push({ kind: 'props', pageId, id: obj.id, before, after });
    }
    this.d.repaintStatic();
    if (items.length === 1) this.d.undoPush(items[0]!);
    else if (items.length > 1) this.d.undoPush({ kind: 'batch', pageId, items });
    return true;
  }

  /** The selected text boxes when the selection holds nothing else (and the viewer may touch them all). */
  selectedTexts(): BObject[] | null {
    const ids = this.d.selected();
    const pageId = this.d.viewPageId();
    const page = this.d.page(pageId);
    if (ids.length === 0 || !page || !this.d.writable()) return null;
    const out: BObject[] = [];
    for (const id of ids) {
      const o = page.objects.get(id);
      if (!o || o.type !== ObjectType.TEXT || o.props.locked || !this.d.mayTouch(id, pageId)) return null;
      out.push(o);
    }
    return out;
  }

  /** Bold or italic flipped by the style at the scope's start. */
  toggleTextStyle(which: 'bold' | 'italic'): boolean {
    const s = this.textStyle();
    if (!s) return false;
    const patch = { [which]: !s[which] };
    return this.edit ? this.restyle(patch) : this.restyleSelected(patch);
  }

  /** The style the toolbar shows while a box is open, or of the first selected text box. */
  textStyle(): TextStyleInfo | null {
    const t = this.edit;
    if (!t) {
      const first = this.selectedTexts()?.[0];
      return first ? { scope: 'box', ...textStyleOf(first.props) } : null;
    }
    if (t.sel) return { scope: 'sel', ...(styleAt(t.runs, t.sel[0]) ?? styleOfEdit(t)) };
    return { scope: 'box', ...(t.runs[0] ? styleAt(t.runs, 0)! : styleOfEdit(t)) };
  }

  /** The open box as the draft sender reads it. */
  draftSource(): DraftSource | null {
    const t = this.edit;
    if (!t) return null;
    const rotation = t.fresh ? undefined : this.d.page(t.pageId)?.objects.get(t.id)?.props.rotation;
    return { id: t.id, pageId: t.pageId, fresh: t.fresh, x: t.x, y: t.y, color: t.color, fontSize: t.fontSize, bold: t.bold, italic: t.italic, text: t.text, runs: t.runs, ...(rotation ? { rotation } : {}) };
  }

  /** The page is gone or no longer writable: the box closes without sending. */
  drop(): void {
    const t = this.edit;
    if (!t) return;
    this.edit = null;
    this.d.endDraft(t.id, t.pageId, !t.fresh);
    this.d.publish(null);
    this.d.repaintStatic();
  }

  private keyOf(): string {
    const s = this.textStyle();
    return s ? `${s.scope}|${s.color}|${s.fontSize}|${s.bold}|${s.italic}` : '';
  }

  private republishIfScopeChanged(): void {
    const k = this.keyOf();
    if (k === this.scopeKey) return;
    this.scopeKey = k;
    this.d.publish(this.edit?.id ?? null);
  }
}

