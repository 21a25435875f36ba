// An engine notice as the room's toast record.

import type { BoardNotice } from '../engine/types';
import { noticeText as engineText, ENGINE_NOTICES, type EngineNoticeKey } from '../engine/notices';
import type { Translate } from './texts';

export interface BoardToast {
  text: string;
  /** A second line under the text (where an exported file went). */
  detail?: string;
  icon: string;
  kind: 'info' | 'warn';
  long: boolean;
  seq: number;
  action?: { label: string; handler: () => void };
  ms?: number;
  /** The toast offers "Nghe đọc to". */
  speak?: boolean;
  top?: boolean;
  must?: boolean;
}

const GRANTS = new Set(['bGranted', 'bGrantedBy', 'bStageOn', 'bStageOnBy']);
const LOCKS = new Set(['bRevoked', 'bRevokedBy', 'bRevokedLost', 'bRevokedLostBy', 'bNotAllowed', 'bClosed']);
const LATE = new Set(['bLate']);

export function noticeIcon(n: Pick<BoardNotice, 'key' | 'tone'>): string {
  if (GRANTS.has(n.key)) return 'ph-pencil-simple';
  if (LOCKS.has(n.key)) return 'ph-lock';
  if (LATE.has(n.key)) return 'ph-wifi-slash';
  return n.tone === 'warn' ? 'ph-warning' : n.tone === 'ok' ? 'ph-check-circle' : 'ph-info';
}

/**
 * The toast for a notice: an engine notice says the engine's own sentence
 * (the level's wording replaces it afterwards); other keys are read from the
 * screen's tables. The student tables reuse some engine keys for level
 * sentences filled with `{{t}}`, so they must never answer for the engine.
 */
export function toastOf(n: BoardNotice, translate: Translate, lang: 'vi' | 'en' = 'vi'): BoardToast {
  const vars: Record<string, string | number> = { ...n.vars };
  if (typeof vars.n === 'number' && vars.count === undefined) vars.count = vars.n;
  let text: string;
  if (n.key in ENGINE_NOTICES) text = engineText(n.key as EngineNoticeKey, lang, vars);
  else {
    text = translate(n.key, vars);
    if (text === '') text = n.key;
  }
  return { text, icon: noticeIcon(n), kind: n.tone === 'warn' ? 'warn' : 'info', long: n.long, seq: n.seq };
}

// The screens' own toasts (export, offline flush, "not yours") count apart
// from engine notices, so two of them never share a number.
let ownSeq = 1_000_000;
export function nextToastSeq(): number {
  return ++ownSeq;
}
