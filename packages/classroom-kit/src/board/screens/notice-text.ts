// Board notices in the level's wording, with the teacher's form of address.

import type { BoardNotice } from '../engine/types';
import { tierKey, type UiLevel } from './levels';
import { hasKey, type Translate } from './texts';
import { PERSON_NAME_MAX, clipText } from '../../logic/clip-text';

/** Engine notice → the level sentence key that replaces it. */
export const LEVEL_NOTICE_KEYS: Readonly<Record<string, string>> = {
  bGrantedBy: 'bGrantedBy',
  bGranted: 'bGrantedBy',
  bRevokedBy: 'bRevokedBy',
  bRevoked: 'bRevokedBy',
  bRevokedLostBy: 'bRevokedNoCount',
  bRevokedLost: 'bRevokedNoCount',
  bStageOnBy: 'bInvitedBoard',
  bStageOn: 'bInvitedBoard',
  bStageOff: 'bBackSeatKid',
  bClearedMineBy: 'bYourCleared',
  bClearedMine: 'bYourCleared',
  bPageClearedBy: 'bPageClearedKid',
  bPageClearedT: 'bPageClearedKid',
  bTeacherPage: 'bTeacherPage',
  bFollowOff: 'bFollowFree',
  bViewLockedHint: 'bFollowLocked',
};

/** Notices read aloud at G1_2: all the level sentences but the two about the view. */
export const SPOKEN_NOTICES: ReadonlySet<string> = new Set(
  Object.keys(LEVEL_NOTICE_KEYS).filter((k) => k !== 'bFollowOff' && k !== 'bViewLockedHint'),
);

export type Gender = 'MALE' | 'FEMALE' | null | undefined;

export interface StaffMember {
  id: string;
  name: string;
  /** The lead teacher; otherwise an assistant. */
  lead?: boolean;
  gender?: Gender;
}

/** "Thầy An", "Cô Lan", "Giáo viên Minh" for the lead; "Trợ giảng Hà" for an assistant. */
export function formOfAddress(t: Translate, name: string, role: 'lead' | 'assistant', gender?: Gender): string {
  const n = clipText(name, PERSON_NAME_MAX);
  if (!n) return t('addrNobody');
  if (role === 'assistant') return t('addrAssistant', { name: n });
  return t(gender === 'MALE' ? 'addrMale' : gender === 'FEMALE' ? 'addrFemale' : 'addrTeacher', { name: n });
}

/** Each staff member's form of address by user id. */
export function staffLabels(t: Translate, staff: readonly StaffMember[]): Map<string, string> {
  return new Map(staff.map((s) => [s.id, formOfAddress(t, s.name, s.lead ? 'lead' : 'assistant', s.gender)]));
}

export interface NoticeTextOptions {
  /** The board tab is hidden: a clear of the student's strokes names the teacher's board. */
  hidden?: boolean;
}

/**
 * The level's sentence for an engine notice, or null to keep the engine's own.
 * `lead` is the lead teacher's form of address, used when nobody is named.
 */
export function noticeText(t: Translate, level: UiLevel, notice: Pick<BoardNotice, 'key' | 'vars'>, lead: string, o: NoticeTextOptions = {}): string | null {
  const named = notice.vars.name;
  const who = typeof named === 'string' && named.trim() !== '' ? named : lead.trim() || t('addrNobody');
  const vars = { ...notice.vars, t: who };
  if (o.hidden && (notice.key === 'bClearedMineBy' || notice.key === 'bClearedMine')) return t('bYourClearedHidden', vars);
  const base = LEVEL_NOTICE_KEYS[notice.key];
  if (!base) return null;
  if (level === 'G3_5') return base === 'bInvitedBoard' ? t('bInvitedBoard', vars) : null;
  const key = tierKey(base, level, t);
  // Only a level variant replaces the engine's sentence.
  return key !== base && hasKey(t, key) ? t(key, vars) : null;
}
