// Who the class board names: the staff for notices, a name per user id for
// pointers and laser tags, and the raised-hand pins drawn on this board.

import type { PinMark, StaffMember } from '@moravine/classroom-kit/board/screens';
import type { Gender, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import { givenName } from '../lib/names';

type People = Pick<StudentRoomProps, 'header' | 'viewer' | 'teacher' | 'assistant' | 'hands'>;

export interface BoardPeople {
  staff: StaffMember[];
  leadName: string;
  leadGender: Gender;
  nameOf: (uid: string) => string;
}

// Forms of address use the given name: "Cô Lan", not "Cô Nguyễn Thị Lan".
const called = (fullName: string) => givenName(fullName, null) || fullName.trim();

export function boardPeopleOf(p: People): BoardPeople {
  const staff: StaffMember[] = [];
  const leadFull = p.header.teacherName || p.teacher?.fullName || '';
  const leadGender = p.header.teacherGender ?? p.teacher?.gender ?? null;
  if (p.teacher) staff.push({ id: p.teacher.id, name: called(p.teacher.fullName || leadFull), lead: true, gender: p.teacher.gender ?? leadGender });
  if (p.assistant) staff.push({ id: p.assistant.id, name: called(p.assistant.fullName), gender: p.assistant.gender });
  const names = new Map<string, string>();
  for (const h of p.hands) names.set(h.accountId, h.fullName);
  if (p.teacher) names.set(p.teacher.id, p.teacher.fullName || leadFull);
  if (p.assistant) names.set(p.assistant.id, p.assistant.fullName);
  names.set(p.viewer.id, p.viewer.fullName);
  return {
    staff,
    leadName: called(leadFull),
    leadGender,
    // An unknown id names nobody: the board then shows no tag rather than a raw id.
    nameOf: (uid) => names.get(uid) ?? '',
  };
}

/**
 * The pins of this board: the student's own is labelled `you` (the room's
 * "Bạn ·" without its trailing " ·"), the others by their given name.
 */
export function boardPinsOf(hands: StudentRoomProps['hands'], boardId: string, viewerId: string, you: string): (PinMark & { pageId: string })[] {
  const mine = you.replace(/\s*·\s*$/, '');
  return hands.flatMap((h) =>
    h.pin && h.pin.boardId === boardId
      ? [{ id: h.accountId, name: h.accountId === viewerId ? mine : givenName(h.fullName, 'STUDENT'), x: h.pin.x, y: h.pin.y, mine: h.accountId === viewerId, pageId: h.pin.pageId }]
      : [],
  );
}
