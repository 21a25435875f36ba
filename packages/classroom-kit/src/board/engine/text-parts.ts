// The text box part, its draft sender and the inbox of others' drafts,
// built over the engine's internals and plugged into its seams.

import { FONT_PX, type SizeName } from '../model/vocab';
import { DraftInbox, DraftSender, type DraftSource } from './text-drafts';
import { TextPart, type TextStyleInfo } from './text-edit';
import type { EngineWiring } from './wiring';

export interface TextParts {
  box: TextPart;
  sender: DraftSender;
  inbox: DraftInbox;
  /** Bold or italic of the open box or the selected boxes, else of the next new box. */
  toggle(which: 'bold' | 'italic'): boolean;
  setFontSize(px: number): void;
  /** The toolbar's text style: of the open or selected boxes, or of the next new box while the text or math tool is held. */
  style(): TextStyleInfo | null;
  /** The draft sent while no box is open here (a formula inside a box is edited). */
  fallbackDraft: (() => DraftSource | null) | null;
  dispose(): void;
}

export function textParts(e: EngineWiring): TextParts {
  const repaintStatic = () => e.emitDraw('static');
  let sender: DraftSender;
  const box = new TextPart({
    viewerId: e.viewer.id,
    viewPageId: () => e.state().viewPageId,
    page: e.page,
    writable: e.writable,
    mayTouch: e.mayTouch,
    newId: e.newId,
    now: e.now,
    toolStyle: () => {
      const s = e.state();
      return { color: s.color, fontSize: s.fontSize, bold: s.bold, italic: s.italic };
    },
    selected: () => (e.state().tool === 'select' ? e.state().selection : []),
    addObject: (pageId, obj) => void e.addObject(pageId, obj),
    send: (op, revert) => e.outbox.send(op, revert),
    undoPush: (entry) => e.seams.undoPush(entry),
    repaintStatic,
    publish: (id) => e.set({ textEdit: id }),
    draft: () => sender.schedule(),
    endDraft: (id, pageId, edit) => sender.end(id, pageId, edit),
  });
  sender = new DraftSender({
    timers: e.timers,
    now: e.now,
    send: (f) => void e.sync.sendTextDraft(f),
    current: () => box.draftSource() ?? parts.fallbackDraft?.() ?? null,
  });
  const inbox = new DraftInbox({
    timers: e.timers,
    now: e.now,
    viewerId: e.viewer.id,
    viewPageId: () => e.state().viewPageId,
    nameOf: e.nameOf,
    repaint: (l) => {
      if (l.static) e.emitDraw('static');
      e.emitDraw('live');
    },
  });
  const seams = e.seams;
  const closeEdits = seams.closeEdits;
  seams.closeEdits = () => {
    closeEdits();
    box.finishText();
  };
  const textDraft = seams.textDraft;
  seams.textDraft = (f) => {
    textDraft(f);
    inbox.receive(f);
  };
  const settle = seams.settleDrafts;
  seams.settleDrafts = (id) => {
    settle(id);
    inbox.settle(id);
  };
  // Losing the right to write closes the box without an op.
  const permChanged = seams.permChanged;
  seams.permChanged = (perm, canWrite, actor) => {
    permChanged(perm, canWrite, actor);
    if (!canWrite) box.drop();
  };
  const restyle = seams.restyle;
  seams.restyle = (patch) => {
    restyle(patch);
    // Stroke sizes do not apply to text boxes picked with the select tool;
    // a colour of boxes it holds is the select tool's restyle, one op a box.
    if (patch.color !== undefined) box.restyle({ color: patch.color });
    if (patch.size !== undefined && patch.size in FONT_PX) box.restyle({ fontSize: FONT_PX[patch.size as SizeName] });
  };
  const parts: TextParts = {
    box,
    sender,
    inbox,
    fallbackDraft: null,
    toggle: (which) => {
      if (box.toggleTextStyle(which)) return true;
      const s = e.state();
      e.set(which === 'bold' ? { bold: !s.bold } : { italic: !s.italic });
      return true;
    },
    setFontSize: (px) => {
      if (!(px > 0)) return;
      e.set({ fontSize: px });
      if (!box.restyle({ fontSize: px })) box.restyleSelected({ fontSize: px });
    },
    style: () => {
      const open = box.textStyle();
      if (open) return open;
      const s = e.state();
      if (s.tool !== 'text' && s.tool !== 'math') return null;
      return { scope: 'new', color: s.color, fontSize: s.fontSize, bold: s.bold, italic: s.italic };
    },
    dispose: () => {
      sender.dispose();
      inbox.dispose();
    },
  };
  return parts;
}
