// Formulas that leave the editor another way: pasted into a text box,
// refused by the server and kept as unsaved, and kept for lack of write
// access, then sent by themselves when it comes back.

import { ObjectType, type Op, type RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import { fitText, fromProtoProps, propsTooLarge } from '../model/convert';
import { packRuns, sameText, withRuns } from '../model/runs';
import type { BProps, BRun, RunStyle } from '../model/types';
import { nextZKey } from '../model/zkey';
import type { TypingContext } from './api';
import { sendTextProps, type MathHost } from './mathedit-host';
import { unsavedOfProps, unsavedReasonOf, type MathAction } from './mathedit';

/** Runs of a paste into a text box when it holds a formula, else null (the module not ready: asked for when it looks like one). */
export function classifyPaste(h: MathHost, ctx: TypingContext, text: string, html: string): BRun[] | null {
  const te = h.textEdit();
  if (!te) return null;
  if (!h.runtime.ready()) {
    if (/[$\\]/.test(text)) h.runtime.request();
    return null;
  }
  const res = h.runtime.classify(text.replace(/\r\n?/g, '\n'), html, ctx, false);
  if (!res.ok || !res.value.hasMath) return null;
  return runsOfPaste(h, res.value.runs, { color: te.color, fontSize: te.fontSize, bold: te.bold, italic: te.italic });
}

/**
 * Runs of a paste onto the board when it holds a formula, else null. Read as
 * formula input while the formula tool is held; the module not ready: asked
 * for when the text looks like a formula, for the next paste.
 */
export function classifyBoardPaste(h: MathHost, ctx: TypingContext, text: string, html: string, style: RunStyle): BRun[] | null {
  if (!h.runtime.ready()) {
    if (/[$\\]/.test(text)) h.runtime.request();
    return null;
  }
  const res = h.runtime.classify(text.replace(/\r\n?/g, '\n'), html, ctx, h.state().tool === 'math');
  if (!res.ok || !res.value.hasMath) return null;
  return runsOfPaste(h, res.value.runs, style);
}

/** Text parts as runs of the style, formula parts as formula runs with their text form. */
export function runsOfPaste(h: MathHost, parts: readonly { kind: 'math' | 'text'; text: string }[], style: RunStyle): BRun[] {
  return packRuns(
    parts.map((p) => (p.kind === 'math' ? { text: h.runtime.textOf(p.text) || p.text, math: p.text, ...style, italic: false } : { text: p.text, ...style })),
  );
}

/** A refused op: a formula in it stays on the board as unsaved. True when one was kept. */
export function recordMathUnsaved(op: Op | null, reason: RejectReason, dispatch: (a: MathAction) => void): boolean {
  const r = unsavedReasonOf(reason);
  if (!op || !r) return false;
  const k = op.kind;
  let id = '';
  let props: BProps | null = null;
  if (k.case === 'addObject' && k.value.object) {
    id = k.value.object.id;
    props = fromProtoProps(k.value.object.props);
  } else if (k.case === 'setProps') {
    id = k.value.id;
    props = fromProtoProps(k.value.props);
  }
  const entry = props ? unsavedOfProps(id, op.pageId, r, props) : null;
  if (entry) dispatch({ a: 'keep', entry });
  return !!entry;
}

/** Write access came back: formulas kept for lack of it are sent by themselves. */
export function resendMathNoPerm(h: MathHost, dispatch: (a: MathAction) => void): void {
  for (const u of h.state().mathUnsaved.filter((x) => x.reason === 'noperm')) {
    const page = h.page(u.pageId);
    // Kept until its page is there to write on.
    if (!page || !h.state().canWrite) continue;
    dispatch({ a: 'unkeep', id: u.id });
    const run: BRun = { text: u.text || u.latex, math: u.latex, color: u.color, fontSize: u.fontSize, bold: u.bold, italic: false };
    const obj = page.objects.get(u.id);
    if (obj) {
      const next = fitText(withRuns({ ...obj.props }, [run]));
      if (!sameText(next, obj.props)) sendTextProps(h, page, u.pageId, obj, next);
      continue;
    }
    const props = h.space.freeMathProps(u.pageId, u.id, fitText(withRuns({ points: [u.x, u.y] }, [run])));
    if (propsTooLarge(props)) {
      dispatch({ a: 'keep', entry: { ...u, reason: 'toolarge' } });
      continue;
    }
    h.addObject(u.pageId, { id: u.id, type: ObjectType.TEXT, groupId: '', zKey: nextZKey(page, h.now()), props });
  }
}
