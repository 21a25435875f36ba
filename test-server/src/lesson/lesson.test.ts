// The lesson script on a class of the test school server: walked step by
// step through the control API, run on a server clock the test holds, its
// refusals, and the demo school starting it by itself.

import { describe, expect, it } from 'vitest';
import type { SchoolServer } from '../server';
import { control, testServer } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { asAn, asBinh, seat, SESSION } from '../graphql/testing';
import { LESSON_SCRIPT } from './script';

let server: SchoolServer;
useTestServer((s) => (server = s));

interface RunView {
  next: string | null;
  done: boolean;
  paced: boolean;
  log: { mark: string; ok: boolean; result?: unknown; error?: { code?: string; reason?: string } }[];
}

const lesson = (body?: Record<string, unknown>) => control<RunView>(server, `room/${SESSION}/lesson`, body);

async function answer(path: string, body?: Record<string, unknown>, at: { url: string } = server) {
  const res = await fetch(`${at.url}/__test/${path}`, body ? { method: 'POST', body: JSON.stringify(body) } : undefined);
  return { status: res.status, body: (await res.json().catch(() => null)) as { code?: string; reason?: string } | null };
}

describe('the lesson script', () => {
  it('walked to its end: every step done, the class sees the lesson happen, the lesson ended', async () => {
    await seat(server, asAn.token, asAn.device);
    await seat(server, asBinh.token, asBinh.device);
    await control(server, `room/${SESSION}/hands`, { accountId: 'u-binh' });
    const started = await lesson({ op: 'start', paced: false });
    expect(started).toMatchObject({ next: 'teacher-in', done: false, paced: false, log: [] });

    const quiz = await lesson({ op: 'until', mark: 'quiz' });
    expect(quiz.next).toBe('quiz-end');
    const run = await control<{ state: string }>(server, `room/${SESSION}/quiz-run`, { action: 'state' });
    expect(run.state).toBe('RUNNING');
    const board = await control<{ pages: { objects: { owner: string }[] }[] }>(server, 'boards/brd-lop-toan-12');
    expect(board.pages.flatMap((p) => p.objects).filter((o) => o.owner === 'u-gv-lan').length).toBeGreaterThanOrEqual(3);

    const groups = await lesson({ op: 'until', mark: 'groups' });
    // Bình's hand was the first up: she was invited to speak, and the turn ended.
    expect(groups.log.find((l) => l.mark === 'hand')?.result).toMatchObject({ accountId: 'u-binh' });
    const g = await control<{ status: string; groups: { members: string[] }[] }>(server, `room/${SESSION}/groups`);
    expect(g.status).toBe('RUNNING');
    expect(g.groups.map((x) => x.members.sort())).toEqual([['u-an', 'u-binh']]);

    const end = await lesson({ op: 'until', mark: 'end' });
    expect(end.done).toBe(true);
    expect(end.log.map((l) => l.mark)).toEqual(LESSON_SCRIPT.map((s) => s.mark));
    expect(end.log.filter((l) => !l.ok)).toEqual([]);
    expect(server.world.sessions.get(SESSION)!.status).toBe('ENDED');
    expect(server.world.sessions.get(SESSION)!.focusOn).toBe(false);
    // A walk that is over may start no more on an ended class.
    expect((await answer(`room/${SESSION}/lesson`, { op: 'start' })).body).toMatchObject({ code: 'FORBIDDEN', reason: 'SESSION_ENDED' });
  });

  it('paced: each step runs once its time on the server clock has come', async () => {
    await control(server, 'clock', { frozen: true });
    await seat(server, asAn.token, asAn.device);
    expect((await lesson({ op: 'start' })).log.map((l) => l.mark)).toEqual(['teacher-in', 'admit']);
    const at = (mark: string) => LESSON_SCRIPT.find((s) => s.mark === mark)!.atS * 1000;
    const cases: [number, string | null][] = [
      [at('board') - 1, 'board'],
      [at('material'), 'video'],
      [at('quiz'), 'quiz-end'],
      [at('end'), null],
    ];
    let was = 0;
    for (const [ms, next] of cases) {
      await control(server, 'clock', { advanceMs: ms - was });
      was = ms;
      await server.lessons.tick();
      expect((await lesson()).next).toBe(next);
    }
  });

  it('refuses what it cannot do, with the reason', async () => {
    const cases: [string, () => Promise<unknown>, number, string | undefined][] = [
      ['no run to read', () => answer(`room/${SESSION}/lesson`), 404, 'NO_LESSON'],
      ['an unknown class', () => answer('room/ses-none/lesson', { op: 'start' }), 404, undefined],
      ['a second start', async () => (await lesson({ op: 'start', paced: false }), answer(`room/${SESSION}/lesson`, { op: 'start' })), 409, 'LESSON_RUNNING'],
      ['a step it lacks', () => answer(`room/${SESSION}/lesson`, { op: 'until', mark: 'recess' }), 400, 'NO_SUCH_STEP'],
      ['a step already passed', async () => (await lesson({ op: 'until', mark: 'board' }), answer(`room/${SESSION}/lesson`, { op: 'until', mark: 'admit' })), 409, 'STEP_PASSED'],
    ];
    for (const [what, call, status, reason] of cases) {
      const got = (await call()) as { status: number; body: { reason?: string } };
      expect([what, got.status, got.body?.reason]).toEqual([what, status, reason]);
    }
  });

  it('in the demo school it starts by itself on a class a student asks to come in to', async () => {
    const demo = await testServer({ demoLesson: true });
    try {
      await control(demo, 'clock', { frozen: true });
      await demo.lessons.tick();
      // Chi waits in the lobby of Toán 3A: its lesson runs and lets her in; nobody asked for Toán 4B.
      const run = await control<RunView>(demo, `room/${SESSION}/lesson`);
      expect(run).toMatchObject({ paced: true, next: 'board' });
      expect(run.log.find((l) => l.mark === 'admit')?.result).toMatchObject({ admitted: [expect.anything()] });
      expect(demo.world.lobbyOf(SESSION).find((e) => e.accountId === 'u-chi')?.status).toBe('ADMITTED');
      expect((await answer('room/ses-toan-4b-on/lesson', undefined, demo)).status).toBe(404);
    } finally {
      await demo.close();
    }
  });
});
