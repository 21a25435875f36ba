// Palette packs, search, the keypad, paste classification and speech.

import type { Reader, Writer } from '../core/wire';
import { decodeReply, FAMILIES, run, writeCtx, type Family, type TypingContext } from './api';
import { capPaste } from './clip';
import { OP, type MathResult } from './ops';

export interface PackQuery {
  grade: number;
  family: Family;
  role: 'student' | 'teacher';
  language: 'vi' | 'en';
}

export interface PackItem {
  id: string;
  label: string;
  labelEn: string;
  /** Holes written \square; empty for an action. */
  latex: string;
  group: string;
  action: 'column' | 'template';
  tabKeyword: string;
  typeWord: string;
}

export interface PackGroup {
  id: string;
  label: string;
  labelEn: string;
  items: PackItem[];
}

export interface KeypadKey {
  label: string;
  text: string;
  cmd: string;
  tpl: string;
}

export interface KeypadPage {
  id: string;
  label: string;
  first: boolean;
  rows: KeypadKey[][];
}

export interface PasteRun {
  kind: 'math' | 'text';
  text: string;
}

export interface PasteClass {
  hasMath: boolean;
  offerKeepText: boolean;
  offerConvert: boolean;
  runs: PasteRun[];
}

/** Search texts past this many UTF-8 bytes are refused by the engine. */
export const PACK_SEARCH_MAX = 256;

function writeQuery(w: Writer, q: PackQuery): Writer {
  const family = FAMILIES.indexOf(q.family);
  return w
    .u32(q.grade >>> 0)
    .u8(family < 0 ? FAMILIES.indexOf('OTHER') : family)
    .u8(q.role === 'student' ? 1 : 0)
    .u8(q.language === 'en' ? 1 : 0);
}

function readItem(r: Reader): PackItem {
  return {
    id: r.str(),
    label: r.str(),
    labelEn: r.str(),
    latex: r.str(),
    group: r.str(),
    action: r.u8() === 1 ? 'column' : 'template',
    tabKeyword: r.str(),
    typeWord: r.str(),
  };
}

function readList<T>(r: Reader, read: (r: Reader) => T): T[] {
  const n = r.u32();
  if (n > r.left) throw new RangeError('board-math: danh sách hỏng');
  const out = new Array<T>(n);
  for (let i = 0; i < n; i++) out[i] = read(r);
  return out;
}

const items = (op: number, q: PackQuery, extra?: (w: Writer) => void): MathResult<PackItem[]> =>
  decodeReply(
    run(op, (w) => {
      writeQuery(w, q);
      extra?.(w);
    }),
    (r) => readList(r, readItem),
  );

export const packVersion = (): MathResult<number> => decodeReply(run(OP.PACK_VERSION), (r) => r.u32());
export const packStrip = (q: PackQuery): MathResult<PackItem[]> => items(OP.PACK_STRIP, q);
export const packFrequent = (q: PackQuery): MathResult<PackItem[]> => items(OP.PACK_FREQUENT, q);
export const packStructure = (q: PackQuery): MathResult<PackItem[]> => items(OP.PACK_STRUCTURE, q);

export const packGroups = (q: PackQuery, otherFamily: boolean): MathResult<PackGroup[]> =>
  decodeReply(
    run(OP.PACK_GROUPS, (w) => writeQuery(w, q).bool(otherFamily)),
    (r) => readList(r, (g) => ({ id: g.str(), label: g.str(), labelEn: g.str(), items: readList(g, readItem) })),
  );

/** Texts longer than the engine takes are cut at a character boundary. */
export function packSearch(q: PackQuery, text: string): MathResult<PackItem[]> {
  const enc = new TextEncoder();
  let t = text;
  while (enc.encode(t).length > PACK_SEARCH_MAX) t = [...t].slice(0, -1).join('');
  return items(OP.PACK_SEARCH, q, (w) => w.str(t));
}

export const keypadPages = (grade: number): MathResult<KeypadPage[]> =>
  decodeReply(
    run(OP.PACK_KEYPAD, (w) => w.u32(grade >>> 0)),
    (r) =>
      readList(r, (p) => ({
        id: p.str(),
        label: p.str(),
        first: p.bool(),
        rows: readList(p, (row) => readList(row, (k) => ({ label: k.str(), text: k.str(), cmd: k.str(), tpl: k.str() }))),
      })),
  );

function paste(ctx: TypingContext, inFormula: boolean, force: boolean, text: string, html: string): MathResult<PasteClass> {
  const capped = capPaste(text, html);
  return decodeReply(
    run(OP.PASTE, (w) => writeCtx(w, ctx).bool(inFormula).bool(force).str(capped.text).str(capped.html)),
    (r) => {
      const flags = r.u8();
      return {
        hasMath: (flags & 1) !== 0,
        offerKeepText: (flags & 2) !== 0,
        offerConvert: (flags & 4) !== 0,
        runs: readList(r, (q) => ({ kind: q.u8() === 1 ? ('math' as const) : ('text' as const), text: q.str() })),
      };
    },
  );
}

export const pasteClassify = (text: string, html: string, ctx: TypingContext, inFormula: boolean): MathResult<PasteClass> =>
  paste(ctx, inFormula, false, text, html);

/** The paste as one formula's LaTeX (runs of kind math joined), inside a formula. */
export function pasteToFormula(text: string, html: string, ctx: TypingContext): MathResult<string> {
  const res = paste(ctx, true, false, text, html);
  if (!res.ok) return res;
  return { ok: true, value: res.value.runs.map((r) => r.text).join('') };
}

export const speechOf = (latex: string, language: 'vi' | 'en'): MathResult<string> =>
  decodeReply(run(OP.SPEECH, (w) => w.u8(language === 'en' ? 1 : 0).str(latex)), (r) => r.str());
