// How the header of the device check and the lobby names the teacher, in the
// subject's language, from the kit's room texts.

import { kitTables } from '../i18n/tables';

export function teacherCall(language: string | null | undefined, teacher: { givenName: string; gender?: string | null }): string {
  const room: Readonly<Record<string, string>> = kitTables[language === 'EN' ? 'en' : 'vi'].room;
  const key = teacher.gender === 'MALE' ? 'bTeacherCall_male' : teacher.gender === 'FEMALE' ? 'bTeacherCall_female' : 'bTeacherCall';
  return (room[key] ?? room.bTeacherCall ?? '{{name}}').replace('{{name}}', teacher.givenName);
}

export type StaffRole = 'MAIN_TEACHER' | 'ASSISTANT';
export type StaffGender = 'MALE' | 'FEMALE' | null;

/** Only the two genders the calls know are kept. */
export function genderOf(gender: unknown): StaffGender {
  return gender === 'MALE' || gender === 'FEMALE' ? gender : null;
}

/**
 * The whole way a teacher or assistant is called on a tile: title and full
 * name with runs of white space collapsed; an empty name gives an empty text.
 */
export function callOf(language: string | null | undefined, fullName: string, gender: unknown, role: StaffRole): string {
  const name = fullName.trim().replace(/\s+/g, ' ');
  if (!name) return '';
  return callText(language, name, genderOf(gender), role);
}

/** The title alone ("Cô", "Thầy", "Trợ giảng"). */
export function teacherTitle(language: string | null | undefined, gender: unknown, role: StaffRole): string {
  return callText(language, '', genderOf(gender), role).trim();
}

function callText(language: string | null | undefined, name: string, gender: StaffGender, role: StaffRole): string {
  const room: Readonly<Record<string, string>> = kitTables[language === 'EN' ? 'en' : 'vi'].room;
  const key = role === 'ASSISTANT' ? 'bAssistantCall' : gender === 'MALE' ? 'bTeacherCall_male' : gender === 'FEMALE' ? 'bTeacherCall_female' : 'bTeacherCall';
  return (room[key] ?? '{{name}}').replace('{{name}}', name);
}
