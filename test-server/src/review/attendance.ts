// Who was in a demo lesson that ended before today's (over an hour ago):
// laid down the first time a record or review is read, so a past lesson's record has someone on time, someone
// late who also dropped and came back, and someone absent.

import type { Participant, World } from '../world';

const done = new WeakSet<World>();

/** Minutes after the start: joins and leaves per student, by their place on the roster. */
const PATTERNS: { at: number; until: number | null; reason: Participant['leftReason'] }[][] = [
  [
    { at: 1, until: 15, reason: 'DROPPED' },
    { at: 16, until: null, reason: 'ENDED' },
  ],
  [{ at: 9, until: null, reason: 'ENDED' }],
  [],
  [{ at: 0, until: 30, reason: 'LEFT' }],
];

const PAST_MS = 60 * 60_000;

export function seedPastAttendance(world: World, now: number): void {
  if (done.has(world)) return;
  done.add(world);
  for (const s of world.sessions.values()) {
    if (s.status !== 'ENDED' || s.endedAt === null || s.endedAt > now - PAST_MS) continue;
    if (world.participants.some((p) => p.sessionId === s.id)) continue;
    const lesson = world.lessons.get(s.lessonId);
    const subject = world.subjects.get(s.subjectId);
    if (!lesson || !subject) continue;
    subject.studentIds.forEach((accountId, i) => {
      for (const stay of PATTERNS[i % PATTERNS.length]!) {
        const joinedAt = lesson.startsAt + stay.at * 60_000;
        if (joinedAt >= s.endedAt!) continue;
        world.participants.push({
          sessionId: s.id,
          accountId,
          deviceKey: null,
          token: null,
          deviceLabel: '',
          joinedAt,
          leftAt: stay.until === null ? s.endedAt : Math.min(s.endedAt!, lesson.startsAt + stay.until * 60_000),
          leftReason: stay.reason,
          rejoinToken: '',
          view: null,
          capabilities: [],
          viaLobby: false,
          mic: null,
        });
      }
    });
  }
}
