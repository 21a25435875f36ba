// The formula engine's op codes, reply statuses and failure reasons.

export const MATH_ABI_VERSION = 4;

/** math_call's answer for a malformed request. */
export const MALFORMED = 0xffffffff;

export const OP = {
  VERSION: 1,
  VALIDATE: 2,
  VALIDATE_RUN: 3,
  FALLBACK_TEXT: 4,
  LAYOUT: 5,
  CONVERT: 6,
  TEXT_LINE_METRICS: 7,
  RULED_SIZE: 8,
  CHIPS: 9,
  PACK_VERSION: 10,
  PACK_STRIP: 11,
  PACK_FREQUENT: 12,
  PACK_STRUCTURE: 13,
  PACK_GROUPS: 14,
  PACK_SEARCH: 15,
  PACK_KEYPAD: 16,
  PASTE: 17,
  SPEECH: 18,
  EDIT_OPEN: 20,
  EDIT_EXEC: 21,
  EDIT_CLOSE: 22,
  EDIT_VARIABLES: 23,
  EDIT_SUBSTITUTE: 24,
  EDIT_OUTPUT: 25,
  SRC_TO_LATEX: 40,
  SRC_FROM_LATEX: 41,
  SRC_KEY: 42,
  SRC_INSERT: 43,
  SRC_CHECK: 44,
  SRC_HOLE: 45,
} as const;

export const ST = {
  OK: 0,
  BAD_LATEX: 1,
  OUT_OF_BUDGET: 2,
  TOO_DEEP: 3,
  TOO_MANY_NODES: 4,
  UNIMPLEMENTED: 5,
  INVALID: 6,
  NO_SESSION: 7,
} as const;

export type MathFail =
  | 'not_loaded'
  | 'trap'
  | 'abi'
  | 'bad_latex'
  | 'budget'
  | 'too_deep'
  | 'too_many_nodes'
  | 'unimplemented'
  | 'no_session'
  | ValidationReason;

export type ValidationReason =
  | 'empty'
  | 'too_long'
  | 'unbalanced_brace'
  | 'unbalanced_env'
  | 'too_deep'
  | 'control_char'
  | 'format_char'
  | 'text_empty'
  | 'text_too_long';

/** Validation reasons by the code after `INVALID`. */
export const VALIDATION_REASONS: Readonly<Record<number, ValidationReason>> = {
  1: 'empty',
  2: 'too_long',
  3: 'unbalanced_brace',
  4: 'unbalanced_env',
  5: 'too_deep',
  6: 'control_char',
  7: 'format_char',
  8: 'text_empty',
  9: 'text_too_long',
};

/** Reasons of the statuses other than OK and INVALID. */
export const STATUS_REASONS: Readonly<Record<number, MathFail>> = {
  [ST.BAD_LATEX]: 'bad_latex',
  [ST.OUT_OF_BUDGET]: 'budget',
  [ST.TOO_DEEP]: 'too_deep',
  [ST.TOO_MANY_NODES]: 'too_many_nodes',
  [ST.UNIMPLEMENTED]: 'unimplemented',
  [ST.NO_SESSION]: 'no_session',
};

export type MathResult<T> = { ok: true; value: T } | { ok: false; reason: MathFail };

export const mathOk = <T>(value: T): MathResult<T> => ({ ok: true, value });
export const mathFail = <T = never>(reason: MathFail): MathResult<T> => ({ ok: false, reason });
