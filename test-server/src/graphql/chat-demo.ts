// The demo school's teacher greets the class in chat once a student is in.
import type { RtHub } from '../rt/hub';
import type { ClassSession, World } from '../world';
import { appendMessage } from './chat';

export const DEMO_GREETING = 'Chào cả lớp! Có gì cần hỏi thì các em nhắn ở đây nhé.';

const greeted = new WeakSet<ClassSession>();

export function demoTeacherGreets(c: { world: World; rt: RtHub; now: number }, s: ClassSession): void {
  if (greeted.has(s)) return;
  const teacher = c.world.subjectOfSession(s.id)?.teacherIds[0];
  const studentIn = [...c.world.studentsOf(s.id)].some((id) => c.world.inRoom(s.id, id));
  if (!teacher || !studentIn) return;
  greeted.add(s);
  appendMessage(c, c.world, s, c.now, { kind: 'CLASS', senderId: teacher, senderRole: 'MAIN_TEACHER', body: DEMO_GREETING });
}
