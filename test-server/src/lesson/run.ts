// One lesson script running on a class: where it is, what each step did,
// and the teacher's part in the class's media rooms. Which steps are due
// is decided here; doing them is moves.ts.

import { HttpError } from '../http-util';
import type { LessonStep } from './script';

export interface StepResult {
  mark: string;
  /** The server clock when it ran. */
  at: number;
  ok: boolean;
  result?: unknown;
  /** A refusal, as the control API answers it. */
  error?: { status: number; code?: string; reason?: string; message: string };
}

/** What the teacher does in the media rooms: in with camera and voice, speaking, sharing a screen. */
export interface TeacherMedia {
  in: boolean;
  speaking: boolean;
  screen: boolean;
}

export interface LessonRun {
  sessionId: string;
  script: readonly LessonStep[];
  startedAt: number;
  /** On the server clock by itself; otherwise only when told which step to run to. */
  paced: boolean;
  /** The index of the next step. */
  next: number;
  log: StepResult[];
  teacher: TeacherMedia;
  /** Per media room token the teacher is in: what that room was last told. */
  rooms: Map<string, TeacherMedia>;
}

export function newRun(sessionId: string, script: readonly LessonStep[], now: number, paced: boolean): LessonRun {
  const marks = new Set(script.map((s) => s.mark));
  if (marks.size !== script.length) throw new Error('every step of a lesson script needs a mark of its own');
  return { sessionId, script, startedAt: now, paced, next: 0, log: [], teacher: { in: false, speaking: false, screen: false }, rooms: new Map() };
}

/** How many steps from `next` are due at `now` on a paced run (none on one that is not). */
export function dueCount(run: LessonRun, now: number): number {
  if (!run.paced) return 0;
  let n = 0;
  while (run.next + n < run.script.length && run.startedAt + run.script[run.next + n]!.atS * 1000 <= now) n += 1;
  return n;
}

/** How many steps from `next` run up to and including `mark`; refused for a mark the script lacks or already passed. */
export function countTo(run: LessonRun, mark: string): number {
  const at = run.script.findIndex((s) => s.mark === mark);
  if (at < 0) throw new HttpError(400, `the lesson has no step ${mark}`, 'BAD_REQUEST', 'NO_SUCH_STEP');
  if (at < run.next) throw new HttpError(409, `the lesson is past ${mark}`, 'FAILED_PRECONDITION', 'STEP_PASSED');
  return at - run.next + 1;
}

export function finished(run: LessonRun): boolean {
  return run.next >= run.script.length;
}

/** The run as the control API shows it. */
export function runView(run: LessonRun) {
  return {
    sessionId: run.sessionId,
    startedAt: run.startedAt,
    paced: run.paced,
    next: run.script[run.next]?.mark ?? null,
    done: finished(run),
    teacher: { ...run.teacher },
    teacherRooms: [...run.rooms.keys()],
    log: run.log,
  };
}
