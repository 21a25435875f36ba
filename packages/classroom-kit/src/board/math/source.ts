// The source box: a formula as editable LaTeX-like source with holes "□".

import type { Reader } from '../core/wire';
import { decodeReply, run } from './api';
import { OP, type MathResult } from './ops';

export const HOLE = '□';
export const SOURCE_KEYS = ['/', '^', '_', '{', '}', '+', '-', '=', '<', '>', ' ', 'tab', 'backtab'] as const;
export const SOURCE_CHECK_MAX = 8;

export interface SourceEdit {
  handled: boolean;
  source: string;
  a: number;
  b: number;
}

export type SourceIssueCode = 'missing_close' | 'extra_close' | 'unknown_command' | 'left_without_right' | 'stray_amp';
const ISSUE_CODES: readonly (SourceIssueCode | undefined)[] = [undefined, 'missing_close', 'extra_close', 'unknown_command', 'left_without_right', 'stray_amp'];

export interface SourceIssue {
  code: SourceIssueCode;
  /** UTF-16 index into the source. */
  at: number;
  arg: string;
}

const readEdit = (r: Reader): SourceEdit => ({ handled: r.bool(), source: r.str(), a: r.u32(), b: r.u32() });

export const sourceToLatex = (source: string): MathResult<string> => decodeReply(run(OP.SRC_TO_LATEX, (w) => w.str(source)), (r) => r.str());
export const sourceFromLatex = (latex: string): MathResult<string> => decodeReply(run(OP.SRC_FROM_LATEX, (w) => w.str(latex)), (r) => r.str());

export const sourceKey = (source: string, a: number, b: number, key: string): MathResult<SourceEdit> =>
  decodeReply(run(OP.SRC_KEY, (w) => w.str(source).u32(a).u32(b).str(key)), readEdit);

export const sourceInsert = (source: string, a: number, b: number, latex: string): MathResult<SourceEdit> =>
  decodeReply(run(OP.SRC_INSERT, (w) => w.str(source).u32(a).u32(b).str(latex)), readEdit);

/** At most 8 issues in source order; table rules the checker does not know are no issue. */
export function sourceCheck(source: string): MathResult<SourceIssue[]> {
  return decodeReply(run(OP.SRC_CHECK, (w) => w.str(source)), (r) => {
    const n = r.u32();
    if (n > r.left) throw new RangeError('board-math: danh sách hỏng');
    const out: SourceIssue[] = [];
    for (let i = 0; i < n; i++) {
      const code = ISSUE_CODES[r.u8()];
      const at = r.u32();
      const arg = r.str();
      if (!code) throw new RangeError('board-math: danh sách hỏng');
      if (code === 'unknown_command' && (arg.startsWith('\\hline') || arg.startsWith('\\cline'))) continue;
      out.push({ code, at, arg });
    }
    return out.sort((x, y) => x.at - y.at).slice(0, SOURCE_CHECK_MAX);
  });
}

export const sourceHole = (source: string, k: number): MathResult<{ found: boolean; a: number; b: number }> =>
  decodeReply(run(OP.SRC_HOLE, (w) => w.str(source).u32(k)), (r) => ({ found: r.bool(), a: r.u32(), b: r.u32() }));

const WRAPS: readonly [string, string][] = [
  ['$$', '$$'],
  ['\\[', '\\]'],
  ['\\(', '\\)'],
  ['$', '$'],
];

// \( \) \[ \] not preceded by another backslash.
const INNER_DELIM = /(^|[^\\])\\[()[\]]/;

/** The inside of pasted text wholly wrapped in TeX delimiters, or undefined. */
export function unwrapTexDelims(pasted: string): string | undefined {
  const t = pasted.trim();
  for (const [open, close] of WRAPS) {
    if (t.length < open.length + close.length || !t.startsWith(open) || !t.endsWith(close)) continue;
    const inside = t.slice(open.length, t.length - close.length).trim();
    if (inside === '' || inside.includes('$') || INNER_DELIM.test(inside)) return undefined;
    return inside;
  }
  return undefined;
}
