// Styled runs of a text box. Positions count UTF-16 code units, but no
// operation here ever cuts a surrogate pair: a broken pair turns into
// U+FFFD on the wire, the runs no longer join to the text and the server
// refuses the whole op.

import { runsValid } from './convert';
import type { BProps, BRun, RunStyle } from './types';
import { DEFAULT_FONT_PX } from './vocab';

/** Weights every renderer draws text with. */
export const TEXT_WEIGHT = 400;
export const TEXT_WEIGHT_BOLD = 800;

export function textStyleOf(p: BProps): RunStyle {
  return {
    color: p.color || 'black',
    fontSize: p.fontSize ?? DEFAULT_FONT_PX,
    bold: p.bold === true,
    italic: p.italic === true,
  };
}

export function sameStyle(a: RunStyle, b: RunStyle): boolean {
  return a.color === b.color && a.fontSize === b.fontSize && a.bold === b.bold && a.italic === b.italic;
}

const styleOf = (r: RunStyle): RunStyle => ({ color: r.color, fontSize: r.fontSize, bold: r.bold, italic: r.italic });

function runOf(text: string, style: RunStyle, math?: string): BRun {
  const r: BRun = { text, ...styleOf(style) };
  if (math) r.math = math;
  return r;
}

const copyRun = (r: BRun): BRun => runOf(r.text, r, r.math);

export function hasMathRun(runs: readonly BRun[] | undefined): boolean {
  return runs !== undefined && runs.some((r) => !!r.math);
}

/**
 * The runs a box is drawn with. Runs that would not be sent (see
 * runsValid) give one run in the box's style, which is also what the
 * server keeps after the box's next SetProps.
 */
export function runsOf(p: BProps): BRun[] {
  if (p.runs && runsValid(p)) return p.runs.map(copyRun);
  const text = p.text ?? '';
  return text === '' ? [] : [runOf(text, textStyleOf(p))];
}

/** Empty runs dropped, equal neighbours merged; a formula never merges. New run objects. */
export function packRuns(runs: readonly BRun[]): BRun[] {
  const out: BRun[] = [];
  for (const r of runs) {
    if (r.text === '') continue;
    const last = out[out.length - 1];
    if (last && !last.math && !r.math && sameStyle(last, r)) last.text += r.text;
    else out.push(copyRun(r));
  }
  return out;
}

const joined = (runs: readonly BRun[]): string => runs.map((r) => r.text).join('');

/**
 * Props of a text box holding these runs. The box's own color and size
 * follow the first run, so that a client that ignores runs still shows the
 * start of the text right; runs stay only where one style cannot say it.
 */
export function withRuns(p: BProps, runs: readonly BRun[], base?: RunStyle): BProps {
  const packed = packRuns(runs);
  const first = packed[0];
  const style = first ?? base ?? textStyleOf(p);
  const { runs: _runs, bold: _bold, italic: _italic, ...rest } = p;
  const out: BProps = { ...rest, text: joined(packed), color: style.color, fontSize: style.fontSize };
  if (first?.bold) out.bold = true;
  if (first?.italic) out.italic = true;
  if (packed.length >= 2 || hasMathRun(packed)) out.runs = packed;
  return out;
}

function sameRun(a: BRun, b: BRun): boolean {
  return a.text === b.text && (a.math ?? '') === (b.math ?? '') && sameStyle(a, b);
}

/** Same text, box style and runs: an edit that changes nothing needs no op. */
export function sameText(a: BProps, b: BProps): boolean {
  if ((a.text ?? '') !== (b.text ?? '')) return false;
  if (!sameStyle(textStyleOf(a), textStyleOf(b))) return false;
  const ra = a.runs ?? [];
  const rb = b.runs ?? [];
  return ra.length === rb.length && ra.every((r, i) => sameRun(r, rb[i]!));
}

const isHigh = (c: number): boolean => c >= 0xd800 && c <= 0xdbff;
const isLow = (c: number): boolean => c >= 0xdc00 && c <= 0xdfff;

/** Position i lies between the two halves of a surrogate pair. */
export function splitsPair(text: string, i: number): boolean {
  return i > 0 && i < text.length && isHigh(text.charCodeAt(i - 1)) && isLow(text.charCodeAt(i));
}

function clampPos(i: number, len: number): number {
  if (!(i > 0)) return 0;
  return i >= len ? len : Math.floor(i);
}

/**
 * The runs of the characters [a, z). The range only shrinks to whole
 * characters, so a slice cut at a length limit stays within it. A formula
 * is kept only when it lies wholly inside.
 */
export function sliceRuns(runs: readonly BRun[], a: number, z: number): BRun[] {
  const text = joined(runs);
  let from = clampPos(a, text.length);
  let to = clampPos(z, text.length);
  if (splitsPair(text, from)) from++;
  if (splitsPair(text, to)) to--;
  const out: BRun[] = [];
  if (to <= from) return out;
  let s = 0;
  for (const r of runs) {
    const e = s + r.text.length;
    if (r.math) {
      if (s >= from && e <= to) out.push(copyRun(r));
    } else if (e > from && s < to) {
      out.push(runOf(r.text.slice(Math.max(from, s) - s, Math.min(to, e) - s), r));
    }
    s = e;
  }
  return packRuns(out);
}

function patched(style: RunStyle, patch: Partial<RunStyle>): RunStyle {
  const out = styleOf(style);
  if (patch.color !== undefined) out.color = patch.color;
  if (patch.fontSize !== undefined) out.fontSize = patch.fontSize;
  if (patch.bold !== undefined) out.bold = patch.bold;
  if (patch.italic !== undefined) out.italic = patch.italic;
  return out;
}

/**
 * The characters [a, z) take the patch. The range grows to whole
 * characters. A formula touching the range takes the patch whole, except
 * italic: its letters are set by the math rules, not by the box.
 */
export function styleRuns(runs: readonly BRun[], a: number, z: number, patch: Partial<RunStyle>): BRun[] {
  const text = joined(runs);
  let from = clampPos(a, text.length);
  let to = clampPos(z, text.length);
  if (splitsPair(text, from)) from--;
  if (splitsPair(text, to)) to++;
  const out: BRun[] = [];
  let s = 0;
  for (const r of runs) {
    const e = s + r.text.length;
    const lo = Math.max(from, s);
    const hi = Math.min(to, e);
    if (lo >= hi) {
      out.push(copyRun(r));
    } else if (r.math) {
      out.push(runOf(r.text, { ...patched(r, patch), italic: r.italic }, r.math));
    } else {
      out.push(runOf(r.text.slice(0, lo - s), r));
      out.push(runOf(r.text.slice(lo - s, hi - s), patched(r, patch)));
      out.push(runOf(r.text.slice(hi - s), r));
    }
    s = e;
  }
  return packRuns(out);
}

/** Style of the run holding character i; past the end the last run's. */
export function styleAt(runs: readonly BRun[], i: number): RunStyle | null {
  let s = 0;
  for (const r of runs) {
    s += r.text.length;
    if (i < s) return styleOf(r);
  }
  const last = runs[runs.length - 1];
  return last ? styleOf(last) : null;
}

/**
 * Leading and trailing white space of the whole text removed, every other
 * character keeping its style. A formula counts as content even when its
 * text form starts or ends with a space, so it is never cut.
 */
export function trimRuns(runs: readonly BRun[]): BRun[] {
  let lead = 0;
  for (const r of runs) {
    if (r.math) break;
    const n = r.text.length - r.text.trimStart().length;
    lead += n;
    if (n < r.text.length) break;
  }
  let trail = 0;
  for (let i = runs.length - 1; i >= 0; i--) {
    const r = runs[i]!;
    if (r.math) break;
    const n = r.text.length - r.text.trimEnd().length;
    trail += n;
    if (n < r.text.length) break;
  }
  const len = joined(runs).length;
  return lead + trail >= len ? [] : sliceRuns(runs, lead, len - trail);
}

/** Index of the run holding character i, and where that run starts. */
function runAt(runs: readonly BRun[], i: number): [number, number] {
  let s = 0;
  for (let k = 0; k < runs.length; k++) {
    const e = s + runs[k]!.text.length;
    if (i < e) return [k, s];
    s = e;
  }
  return [-1, s];
}

/**
 * Soft wraps of the editing box made into line feeds, since committed text
 * breaks only at line feeds. `at`: positions that begin a new visual line.
 * A space before a wrap becomes the line feed; otherwise one is inserted.
 * A formula is never split: a wrap inside one goes before it.
 */
export function hardWrapRuns(runs: readonly BRun[], at: readonly number[]): BRun[] {
  const work = packRuns(runs);
  const text = joined(work);
  const breaks = new Set<number>();
  for (const p of at) {
    if (!Number.isInteger(p) || p <= 0 || p >= text.length) continue;
    let q = splitsPair(text, p) ? p - 1 : p;
    const [k, s] = runAt(work, q);
    if (work[k]?.math) q = s;
    if (q > 0 && text[q - 1] !== '\n') breaks.add(q);
  }
  // Right to left, so that an inserted line feed never shifts a break still to come.
  for (const p of [...breaks].sort((x, y) => y - x)) {
    const [k, s] = runAt(work, p - 1);
    const prev = work[k]!;
    if (prev.math) {
      const next = work[k + 1]!;
      work.splice(k + 1, 0, runOf('\n', next));
    } else {
      // The character before the wrap: a space is replaced, anything else kept.
      const i = p - 1 - s;
      const keep = prev.text[i] === ' ' ? i : i + 1;
      prev.text = prev.text.slice(0, keep) + '\n' + prev.text.slice(i + 1);
    }
  }
  return packRuns(work);
}

/** Canvas font of a style at px pixels. */
export function textFont(style: Pick<RunStyle, 'bold' | 'italic'>, px: number, family: string): string {
  return `${style.italic ? 'italic ' : ''}${style.bold ? TEXT_WEIGHT_BOLD : TEXT_WEIGHT} ${px}px ${family}`;
}
