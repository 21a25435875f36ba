// Sizes, limits and keypad layouts of the formula box.

import type { MathUiLevel } from '../mathedit';

export type { MathUiLevel };

export const PREVIEW_PX = 19;
export const PREVIEW_PX_TOUCH = 26;
export const ROOM_GAP = 16;
export const SRC_MAX = 2_000;
export const CHECK_MS = 700;
export const COMPACT_PX = 600;
export const NARROW_PX = 720;
export const BLUR_SETTLE_MS = 80;
/** Widest standalone formula accepted on Done, thousandths of a board unit. */
export const WIDE_MAX = 1_600_000;
/** How near a press must land to a hole in the preview, thousandths of a unit. */
export const HOLE_HIT = 200;
export const SUGGEST_MAX = 6;
export const RECENT_MAX = 6;

export type TemplateKey = 'frac' | 'pow' | 'sqrt';
export type PadKey = string;

const NUM_HIGH = ['7', '8', '9', '+', '(', 'frac', '4', '5', '6', '−', ')', 'pow', '1', '2', '3', '×', ':', 'sqrt', '0', ',', '=', 'x', '/'];

/** Number keypad, six keys a row. */
export function numKeys(band: MathUiLevel): PadKey[] {
  if (band === 'G1_2') return ['7', '8', '9', '+', '−', 'frac', '4', '5', '6', '×', ':', '(', '1', '2', '3', '=', '<', ')', '0', ',', '>', '/'];
  return [...NUM_HIGH, band === 'G6_12' ? '\\' : 'y'];
}

export const SHIFT = 'shift';

/** Letter keypad, seven keys a row. */
export function letterKeys(band: MathUiLevel, upper: boolean): PadKey[] {
  const letters = [...'abcdefghijklmnopqrstuvwxyz'].map((c) => (upper ? c.toUpperCase() : c));
  return [...letters, SHIFT, ...(band === 'G6_12' ? ['\\'] : [])];
}

export const KEY_INS: Readonly<Record<string, string>> = {
  '+': ' + ',
  '−': ' - ',
  '×': ' \\times ',
  ':': ' : ',
  '=': ' = ',
  '<': ' < ',
  '>': ' > ',
  ',': '{,}',
};

export const KEY_TPL: Readonly<Record<TemplateKey, string>> = {
  frac: '\\frac{\\square}{\\square}',
  pow: '^{\\square}',
  sqrt: '\\sqrt{\\square}',
};

export const KEY_FACE: Readonly<Record<TemplateKey, string>> = {
  frac: '\\frac{a}{b}',
  pow: 'x^{n}',
  sqrt: '\\sqrt{x}',
};

/** Keys that first try to leave a script or denominator, with the source key they run. */
export const KEY_EXIT: Readonly<Record<string, string>> = { '+': '+', '−': '-', '=': '=', '<': '<', '>': '>' };

export const KEY_SPOKEN: Readonly<Record<string, string>> = {
  '+': 'mathBoxKey_plus',
  '−': 'mathBoxKey_minus',
  '×': 'mathBoxKey_times',
  ':': 'mathBoxKey_div',
  '=': 'mathBoxKey_eq',
  '<': 'mathBoxKey_lt',
  '>': 'mathBoxKey_gt',
  ',': 'mathBoxKey_comma',
  frac: 'mathBoxKey_frac',
  pow: 'mathBoxKey_pow',
  sqrt: 'mathBoxKey_sqrt',
  '/': 'mathBoxKeySlash',
  '\\': 'mathBoxKeyCmd',
};

export const isTemplateKey = (k: string): k is TemplateKey => k === 'frac' || k === 'pow' || k === 'sqrt';

/** Source field keys that go through the module's source-key rules first. */
export const FIELD_SOURCE_KEYS = new Set(['/', '^', '_', '{', '}', '+', '-', '=', '<', '>', ' ']);

export const FAMILY_NAME: Readonly<Record<string, string>> = {
  MATH: 'Toán',
  PHYSICS: 'Lý',
  CHEMISTRY: 'Hoá',
  BIOLOGY: 'Sinh',
  INFORMATICS: 'Tin',
  SCIENCE: 'KHTN',
  OTHER: 'Chung',
};
