// The lesson scripts of a server: started, walked and read under
// /__test/room/<session>/lesson, run on the server clock when paced, and in
// the demo school started by the demo teacher's class once a student asks
// to come in. One at a time: steps wait on the media rooms' answers, and a
// step never overlaps another.

import type { ServerResponse } from 'node:http';
import { HttpError, optStr, sendJson } from '../http-util';
import type { World } from '../world';
import { performStep, syncTeacher, type LessonPorts } from './moves';
import { countTo, dueCount, finished, newRun, runView, type LessonRun } from './run';
import { LESSON_SCRIPT, type LessonStep } from './script';

export interface LessonScriptsSettings {
  /** How often (real time) paced runs look at the server clock and the teacher follows new media rooms; 0: only when told (`tick`). */
  tickMs?: number;
  /** The demo school: a class gets the lesson, paced, once a student waits or sits in it. */
  demo?: boolean;
  script?: readonly LessonStep[];
}

export class LessonScripts {
  private readonly runs = new WeakMap<World, Map<string, LessonRun>>();
  private queue: Promise<unknown> = Promise.resolve();
  private readonly timer: ReturnType<typeof setInterval> | null;
  private readonly script: readonly LessonStep[];

  constructor(
    private readonly ports: () => LessonPorts,
    private readonly settings: LessonScriptsSettings = {},
  ) {
    this.script = settings.script ?? LESSON_SCRIPT;
    const tickMs = settings.tickMs ?? 250;
    this.timer = tickMs > 0 ? setInterval(() => void this.tick(), tickMs) : null;
    this.timer?.unref?.();
  }

  private runsOf(world: World): Map<string, LessonRun> {
    let m = this.runs.get(world);
    if (!m) this.runs.set(world, (m = new Map()));
    return m;
  }

  /** Work one at a time, in order of asking. */
  private serial<T>(work: () => Promise<T>): Promise<T> {
    const next = this.queue.then(work, work);
    this.queue = next.catch(() => {});
    return next;
  }

  private async advance(run: LessonRun, n: number): Promise<void> {
    for (let i = 0; i < n && !finished(run); i++) {
      const step = run.script[run.next]!;
      run.next += 1;
      run.log.push(await performStep(this.ports(), run, step));
    }
  }

  /** One look: due steps of paced runs, the demo's new lessons, the teacher into new media rooms. */
  tick(): Promise<void> {
    return this.serial(async () => {
      const p = this.ports();
      const runs = this.runsOf(p.world);
      if (this.settings.demo) {
        for (const s of p.world.sessions.values()) {
          if (s.status === 'ENDED' || runs.has(s.id)) continue;
          const students = p.world.studentsOf(s.id);
          const asking = p.world.lobbyOf(s.id).some((e) => e.status === 'WAITING') || [...students].some((id) => p.world.inRoom(s.id, id));
          if (asking) runs.set(s.id, newRun(s.id, this.script, p.now, true));
        }
      }
      for (const run of runs.values()) {
        try {
          await this.advance(run, dueCount(run, this.ports().now));
          if (run.teacher.in || run.rooms.size > 0) await syncTeacher(this.ports(), run);
        } catch {
          // A page that went away while it was told: the next look tries again.
        }
      }
    });
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
  }

  /** `GET` the run; `POST {op: "start", paced?}`, `{op: "until", mark}`, `{op: "next"}`, `{op: "stop"}`. */
  async handle(method: string, sessionId: string, body: Record<string, unknown>, res: ServerResponse): Promise<void> {
    const answer = await this.serial(async () => {
      const p = this.ports();
      const s = p.world.sessions.get(sessionId);
      if (!s) throw new HttpError(404, `no session ${sessionId}`, 'NOT_FOUND');
      const runs = this.runsOf(p.world);
      const run = runs.get(sessionId);
      if (method === 'GET') {
        if (!run) throw new HttpError(404, `no lesson script runs on ${sessionId}`, 'NOT_FOUND', 'NO_LESSON');
        return runView(run);
      }
      if (method !== 'POST') throw new HttpError(405, 'GET or POST');
      const op = optStr(body.op, 'op') ?? 'start';
      if (op === 'start') {
        if (s.status === 'ENDED') throw new HttpError(403, 'the session has ended', 'FORBIDDEN', 'SESSION_ENDED');
        if (run && !finished(run)) throw new HttpError(409, 'a lesson script already runs on this class', 'FAILED_PRECONDITION', 'LESSON_RUNNING');
        if (body.paced !== undefined && typeof body.paced !== 'boolean') throw new HttpError(400, 'paced must be true or false', 'BAD_REQUEST');
        const fresh = newRun(sessionId, this.script, p.now, body.paced !== false);
        runs.set(sessionId, fresh);
        await this.advance(fresh, dueCount(fresh, p.now));
        return runView(fresh);
      }
      if (!run) throw new HttpError(404, `no lesson script runs on ${sessionId}`, 'NOT_FOUND', 'NO_LESSON');
      switch (op) {
        case 'until':
          await this.advance(run, countTo(run, optStr(body.mark, 'mark') ?? ''));
          break;
        case 'next':
          if (finished(run)) throw new HttpError(409, 'the lesson is over', 'FAILED_PRECONDITION', 'LESSON_OVER');
          await this.advance(run, 1);
          break;
        case 'stop':
          run.next = run.script.length;
          break;
        default:
          throw new HttpError(400, 'op must be start, until, next or stop', 'BAD_REQUEST');
      }
      return runView(run);
    });
    sendJson(res, 200, answer);
  }
}
