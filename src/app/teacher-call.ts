// How the header of the device check and the lobby names the teacher, in the
// subject's language (the app's own tables are Vietnamese only).

import { kitTables } from '@moravine/classroom-kit/i18n/tables';

export function teacherCall(language: string | null | undefined, teacher: { givenName: string; gender?: string | null }): string {
  const room: Readonly<Record<string, string>> = kitTables[language === 'EN' ? 'en' : 'vi'].room;
  const key = teacher.gender === 'MALE' ? 'bTeacherCall_male' : teacher.gender === 'FEMALE' ? 'bTeacherCall_female' : 'bTeacherCall';
  return (room[key] ?? room.bTeacherCall ?? '{{name}}').replace('{{name}}', teacher.givenName);
}
