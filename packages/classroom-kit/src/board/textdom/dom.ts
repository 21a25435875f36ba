// The editable element of a text box: one span per run, read back after
// each input, character positions across spans, caret and selection, soft
// wraps as laid out, and the trailing line break that lets an empty last
// line show. Positions count UTF-16 code units, as the runs do.

import { currentMathRuntime, layoutMath } from '../math/api';
import { paintMath } from '../math/paint';
import { packRuns } from '../model/runs';
import type { BRun, RunStyle } from '../model/types';

/** Class of a run's span. */
export function runClass(s: RunStyle): string {
  return `trun trun--${s.color}${s.bold ? ' trun--b' : ''}${s.italic ? ' trun--i' : ''}`;
}

const TAIL = 'data-tail';

function runSpan(doc: Document, r: BRun): HTMLElement {
  const span = doc.createElement('span');
  span.className = runClass(r) + (r.math ? ' trun--math' : '');
  span.dataset.color = r.color;
  span.dataset.size = String(r.fontSize);
  if (r.bold) span.dataset.bold = '1';
  if (r.italic) span.dataset.italic = '1';
  span.style.fontSize = `calc(var(--tbox-k) * ${r.fontSize})`;
  if (r.math) {
    // A formula is one block: not editable, its plain text in a hidden child
    // so that character counting stays right, painted by the math runtime
    // when it answers, else shown as its source.
    span.dataset.math = r.math;
    span.contentEditable = 'false';
    span.setAttribute('role', 'img');
    span.setAttribute('aria-label', r.text);
    const plain = doc.createElement('span');
    plain.className = 'trun__plain';
    plain.textContent = r.text;
    span.appendChild(plain);
    const face = mathFace(doc, r);
    if (face) span.appendChild(face);
    else span.dataset.src = r.math;
    return span;
  }
  span.textContent = r.text;
  return span;
}

/** Canvas pixels per board unit a formula is painted at; CSS scales it with the box. */
const MATH_PX_PER_UNIT = 2;

function mathFace(doc: Document, r: BRun): HTMLCanvasElement | null {
  if (!currentMathRuntime()) return null;
  let layout;
  try {
    const res = layoutMath(r.math!, { size: Math.round(r.fontSize * 1000), bold: r.bold });
    if (!res.ok) return null;
    layout = res.value;
  } catch {
    return null;
  }
  const w = layout.w / 1000;
  const h = (layout.ascent + layout.descent) / 1000;
  const c = doc.createElement('canvas');
  c.width = Math.max(1, Math.ceil(w * MATH_PX_PER_UNIT));
  c.height = Math.max(1, Math.ceil(h * MATH_PX_PER_UNIT));
  c.style.width = `calc(var(--tbox-k) * ${w})`;
  c.style.height = `calc(var(--tbox-k) * ${h})`;
  c.style.verticalAlign = `calc(var(--tbox-k) * ${-layout.descent / 1000})`;
  const ctx = c.getContext('2d');
  if (!ctx) return null;
  const color = doc.defaultView?.getComputedStyle(doc.documentElement).getPropertyValue(`--board-ink-${r.color}`).trim() || r.color;
  paintMath(ctx, layout, { x: 0, y: (layout.ascent / 1000) * MATH_PX_PER_UNIT, k: MATH_PX_PER_UNIT, color, bold: r.bold });
  return c;
}

/** The element's content made from the runs. */
export function paintRuns(el: HTMLElement, runs: readonly BRun[]): void {
  const doc = el.ownerDocument;
  el.replaceChildren(...runs.map((r) => runSpan(doc, r)));
  tailBreak(el);
}

/** Text ending in a line feed gets a trailing break so the empty last line shows. */
export function tailBreak(el: HTMLElement): void {
  for (const br of [...el.querySelectorAll(`br[${TAIL}]`)]) br.remove();
  for (const br of [...el.children]) if (br.tagName === 'BR' && br === el.lastChild && el.childNodes.length === 1) br.remove();
  const text = plainOf(el);
  if (text.endsWith('\n')) {
    const br = el.ownerDocument.createElement('br');
    br.setAttribute(TAIL, '');
    el.appendChild(br);
  }
}

function styleOfSpan(span: HTMLElement, base: RunStyle): RunStyle {
  const size = Number(span.dataset.size);
  return {
    color: span.dataset.color || base.color,
    fontSize: Number.isFinite(size) && size > 0 ? size : base.fontSize,
    bold: span.dataset.bold === '1',
    italic: span.dataset.italic === '1',
  };
}

type Piece = { node: Node; text: string; style: RunStyle; math?: string };

const isBlock = (n: Node): boolean => n.nodeType === 1 && /^(DIV|P)$/.test((n as Element).tagName);

/**
 * The element's content in order: text nodes with the style of their run
 * span (the box style outside any), line breaks and blocks a browser may
 * have made as line feeds, formulas whole.
 */
function pieces(el: HTMLElement, base: RunStyle): Piece[] {
  const out: Piece[] = [];
  const walk = (n: Node, style: RunStyle) => {
    for (const c of [...n.childNodes]) {
      if (c.nodeType === 3) {
        const t = c.nodeValue ?? '';
        if (t) out.push({ node: c, text: t, style });
      } else if (c.nodeType === 1) {
        const e = c as HTMLElement;
        if (e.tagName === 'BR') {
          if (!e.hasAttribute(TAIL)) out.push({ node: e, text: '\n', style });
        } else if (e.dataset.math !== undefined) {
          const plain = e.querySelector('.trun__plain');
          out.push({ node: e, text: (plain ?? e).textContent ?? '', style: styleOfSpan(e, style), math: e.dataset.math });
        } else {
          // A block after content starts a new line.
          if (isBlock(e) && out.length > 0 && !out[out.length - 1]!.text.endsWith('\n')) out.push({ node: e, text: '\n', style });
          walk(e, e.classList.contains('trun') ? styleOfSpan(e, style) : style);
        }
      }
    }
  };
  walk(el, base);
  return out;
}

function plainOf(el: HTMLElement): string {
  return pieces(el, { color: 'black', fontSize: 30, bold: false, italic: false })
    .map((p) => p.text)
    .join('');
}

/** The runs the element holds, packed. */
export function runsFromDom(el: HTMLElement, base: RunStyle): BRun[] {
  const runs: BRun[] = pieces(el, base).map((p) => {
    const r: BRun = { text: p.text, ...p.style };
    if (p.math) r.math = p.math;
    return r;
  });
  return packRuns(runs);
}

/** Characters before the DOM point (node, offset) inside the element. */
export function charOffsetOf(el: HTMLElement, node: Node, offset: number): number {
  const at = el.ownerDocument.createRange();
  at.setStart(node, offset);
  let n = 0;
  for (const p of pieces(el, BASE)) {
    if (p.node === node && p.node.nodeType === 3) return n + Math.min(offset, p.text.length);
    // A point inside a formula counts the formula whole once past its start.
    if (p.node !== node && p.node.contains(node)) return n + (offset > 0 || node !== p.node.firstChild ? p.text.length : 0);
    if (at.comparePoint(p.node, 0) >= 0) return n;
    n += p.text.length;
  }
  return n;
}

const BASE: RunStyle = { color: 'black', fontSize: 30, bold: false, italic: false };

/** The DOM point of character position i. */
function pointAt(el: HTMLElement, i: number): { node: Node; offset: number } {
  let n = 0;
  for (const p of pieces(el, BASE)) {
    const end = n + p.text.length;
    if (i <= end && p.node.nodeType === 3) return { node: p.node, offset: i - n };
    if (i < end || (i === end && p.node.nodeType !== 3)) {
      // Before or after a block that holds no caret of its own.
      const parent = p.node.parentNode!;
      const idx = Array.prototype.indexOf.call(parent.childNodes, p.node) as number;
      return { node: parent, offset: i <= n ? idx : idx + 1 };
    }
    n = end;
  }
  const last = el.lastChild;
  if (last && last.nodeType === 1 && (last as Element).hasAttribute(TAIL)) return { node: el, offset: el.childNodes.length - 1 };
  return { node: el, offset: el.childNodes.length };
}

/** The selection inside the element as [start, end), or null when it lies elsewhere. */
export function charRange(el: HTMLElement): [number, number] | null {
  const sel = el.ownerDocument.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0);
  if (!el.contains(r.startContainer) || !el.contains(r.endContainer)) return null;
  const a = charOffsetOf(el, r.startContainer, r.startOffset);
  const z = charOffsetOf(el, r.endContainer, r.endOffset);
  return a <= z ? [a, z] : [z, a];
}

/** Selects the characters [a, z) (a caret when equal). */
export function selectChars(el: HTMLElement, a: number, z: number = a): void {
  const doc = el.ownerDocument;
  const sel = doc.getSelection();
  if (!sel) return;
  const s = pointAt(el, a);
  const e = pointAt(el, z);
  const r = doc.createRange();
  r.setStart(s.node, s.offset);
  r.setEnd(e.node, e.offset);
  sel.removeAllRanges();
  sel.addRange(r);
}

/**
 * Inserts plain text at the selection, in the style of the run the caret is
 * in, and puts the caret after it. The caller reports the change.
 */
export function insertPlain(el: HTMLElement, text: string): void {
  const range = charRange(el) ?? [plainOf(el).length, plainOf(el).length];
  const doc = el.ownerDocument;
  const sel = doc.getSelection();
  if (sel && sel.rangeCount > 0 && range[1] > range[0]) sel.getRangeAt(0).deleteContents();
  const at = pointAt(el, range[0]);
  if (at.node.nodeType === 3) {
    const t = at.node as Text;
    t.insertData(at.offset, text);
  } else {
    const node = doc.createTextNode(text);
    const ref = at.node.childNodes[at.offset] ?? null;
    // Text next to a run goes into that run rather than outside every span.
    const prev = ref ? ref.previousSibling : at.node.lastChild;
    const host = prev && prev.nodeType === 1 && (prev as Element).classList.contains('trun') && !(prev as HTMLElement).dataset.math ? prev : null;
    if (host) host.appendChild(node);
    else at.node.insertBefore(node, ref);
  }
  tailBreak(el);
  selectChars(el, range[0] + text.length);
}

/** Replaces the selection with runs (a paste with formulas); the caller reports the change. */
export function insertRuns(el: HTMLElement, base: RunStyle, runs: readonly BRun[]): void {
  const all = runsFromDom(el, base);
  const [a, z] = charRange(el) ?? [0, 0];
  const text = all.map((r) => r.text).join('');
  const head = splitRuns(all, 0, a);
  const tail = splitRuns(all, z, text.length);
  paintRuns(el, packRuns([...head, ...runs, ...tail]));
  selectChars(el, a + runs.reduce((n, r) => n + r.text.length, 0));
}

function splitRuns(runs: readonly BRun[], a: number, z: number): BRun[] {
  const out: BRun[] = [];
  let s = 0;
  for (const r of runs) {
    const e = s + r.text.length;
    if (e > a && s < z) out.push(r.math ? r : { ...r, text: r.text.slice(Math.max(0, a - s), Math.min(r.text.length, z - s)) });
    s = e;
  }
  return out;
}

/**
 * Where the element wrapped by itself: the positions of characters that
 * begin a new visual line without a line feed before them. A surrogate
 * pair is one character, a formula one block.
 */
export function softWraps(el: HTMLElement): number[] {
  const doc = el.ownerDocument;
  const out: number[] = [];
  let bottom = -Infinity;
  let n = 0;
  let prev = '';
  const range = doc.createRange();
  const step = (rect: DOMRect | null, at: number, ch: string) => {
    if (ch === '\n') {
      prev = ch;
      bottom = -Infinity;
      return;
    }
    if (rect && rect.height > 0) {
      const mid = rect.top + rect.height / 2;
      if (mid > bottom) {
        if (bottom !== -Infinity && prev !== '\n') out.push(at);
        bottom = rect.bottom;
      }
    }
    prev = ch;
  };
  for (const p of pieces(el, BASE)) {
    if (p.math || p.node.nodeType !== 3) {
      step(p.node.nodeType === 1 && p.text !== '\n' ? (p.node as Element).getBoundingClientRect() : null, n, p.text === '\n' ? '\n' : 'm');
      n += p.text.length;
      continue;
    }
    const t = p.text;
    for (let i = 0; i < t.length; ) {
      const c = t.charCodeAt(i);
      const w = c >= 0xd800 && c <= 0xdbff && i + 1 < t.length ? 2 : 1;
      const ch = t.slice(i, i + w);
      let rect: DOMRect | null = null;
      if (ch !== '\n') {
        range.setStart(p.node, i);
        range.setEnd(p.node, i + w);
        const rects = range.getClientRects();
        // A character at a wrap may give two rects (the end of one line and the next): the last is where it shows.
        rect = rects.length > 0 ? rects[rects.length - 1]! : null;
      }
      step(rect, n + i, ch);
      i += w;
    }
    n += t.length;
  }
  return out;
}

/** Plain text of [a, z) for the clipboard: each formula as its LaTeX between "$" signs. */
export function copyText(runs: readonly BRun[], a: number, z: number): string {
  let s = 0;
  let out = '';
  for (const r of runs) {
    const e = s + r.text.length;
    if (e > a && s < z) out += r.math ? `$${r.math}$` : r.text.slice(Math.max(0, a - s), Math.min(r.text.length, z - s));
    s = e;
  }
  return out;
}

/** Whether [a, z) touches a formula run. */
export function touchesMath(runs: readonly BRun[], a: number, z: number): boolean {
  let s = 0;
  for (const r of runs) {
    const e = s + r.text.length;
    if (r.math && e > a && s < z) return true;
    s = e;
  }
  return false;
}
