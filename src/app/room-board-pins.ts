// Pinning the question spot on the class board: when the next touch places a
// pin, and what the student is told about it.

import { tableLookup, tierT, type BoardToast, type UiLevel } from '@moravine/classroom-kit/board/screens';
import { kitTables } from '@moravine/classroom-kit/i18n/tables';
import { PIN_ARM_MS } from '@moravine/classroom-kit/logic/hands';

/** A raise arms pinning this long (only while the hand stays up). */
export { PIN_ARM_MS };

export interface PinArm {
  /** When pinning stops being armed; null: not armed. */
  until: number | null;
  /** The student's hand was up at the last hand list. */
  handUp: boolean;
}

export const PIN_ARM_IDLE: PinArm = { until: null, handUp: false };

export type PinArmEvent =
  /** A hand list: a hand that went up while the teacher's board is shown, and not at the board, arms. */
  | { kind: 'hands'; up: boolean; boardShown: boolean; atBoard: boolean; now: number }
  /** The touch placed a pin: no second one from the same raise. */
  | { kind: 'placed' }
  /** The pin was refused: the student may touch again. */
  | { kind: 'failed'; now: number };

export function pinArmStep(s: PinArm, e: PinArmEvent): PinArm {
  switch (e.kind) {
    case 'hands':
      if (!e.up) return { until: null, handUp: false };
      if (!s.handUp && e.boardShown && !e.atBoard) return { until: e.now + PIN_ARM_MS, handUp: true };
      return { ...s, handUp: true };
    case 'placed':
      return { ...s, until: null };
    case 'failed':
      return { ...s, until: e.now + PIN_ARM_MS };
  }
}

export function pinArmed(s: PinArm, now: number): boolean {
  return s.handUp && s.until !== null && now < s.until;
}

/** The toast after a pin: the level's sentence on success, the network hint on failure. */
export function pinToastOf(ok: boolean, level: UiLevel, language: 'VI' | 'EN', seq: number): BoardToast {
  const lang = language === 'EN' ? 'en' : 'vi';
  const t = tableLookup(kitTables[lang].room, lang);
  if (!ok) return { text: t('bHandPinErr'), icon: 'ph-warning', kind: 'warn', long: false, seq };
  const text = level === 'G3_5' ? t('bHandPinned') : tierT(t, level)('bPinned');
  return { text, icon: 'ph-hand', kind: 'info', long: false, seq, ...(level === 'G1_2' ? { speak: true } : {}) };
}
