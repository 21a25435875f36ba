// How the chat names people on one line: students by their given name,
// teachers by their call ("Cô Lan").
import { givenName } from '../logic/names';
import { teacherCall } from '../logic/teacher-call';
import { isTeacherRole } from './rules';
import type { ChatPerson, ChatRole } from './types';

export function chatCallName(language: string | null | undefined, person: ChatPerson, role: ChatRole): string {
  if (!isTeacherRole(role)) return givenName(person.fullName, true) || person.fullName;
  if (role === 'ASSISTANT') return person.fullName;
  return teacherCall(language, { givenName: givenName(person.fullName, false), gender: person.gender });
}
