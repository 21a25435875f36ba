// How the header of the device check and the lobby names the teacher, in the
// subject's language, from the kit's room texts.

import { kitTables } from '../i18n/tables';

export function teacherCall(language: string | null | undefined, teacher: { givenName: string; gender?: string | null }): string {
  const room: Readonly<Record<string, string>> = kitTables[language === 'EN' ? 'en' : 'vi'].room;
  const key = teacher.gender === 'MALE' ? 'bTeacherCall_male' : teacher.gender === 'FEMALE' ? 'bTeacherCall_female' : 'bTeacherCall';
  return (room[key] ?? room.bTeacherCall ?? '{{name}}').replace('{{name}}', teacher.givenName);
}
