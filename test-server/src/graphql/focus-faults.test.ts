// Focus on the test school: scripted answers to the focus reports, the
// session's focus turned on with its notice, and what reached the server.

import { describe, expect, it } from 'vitest';
import { print } from 'graphql';
import { ADMIT, CLASS_SESSION, JOIN_LOBBY, JOIN_SESSION, REPORT_FOCUS_STATE } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { ok, SESSION, SUBJECT, TEACHER } from './testing';

const AN = 'seed.an';
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

/** One report call as the client makes it; what came back, even with no JSON. */
async function report(input: Record<string, unknown>) {
  try {
    const res = await fetch(`${server.url}/edu/graphql`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Requested-With': 'moravine', Authorization: `Bearer ${AN}` },
      body: JSON.stringify({ query: print(REPORT_FOCUS_STATE), variables: { input: { sessionId: SESSION, ...input } }, operationName: 'ClassroomReportFocusState' }),
    });
    const text = await res.text();
    try {
      return { status: res.status, body: JSON.parse(text) as { data?: unknown; errors?: { message: string; extensions?: unknown }[] } };
    } catch {
      return { status: res.status, body: text };
    }
  } catch {
    return 'dropped';
  }
}

interface FocusLog {
  reports: { state: string | null; event: string | null; occurredAt: string | null }[];
  calls: { input: { state?: string }; outcome: string }[];
  seats: { sessionId: string; accountId: string; capabilities: string[] }[];
}

describe('scripted report answers', () => {
  it('answers each call with the next step, then runs the operation again', async () => {
    await control(server, 'focus/steps', {
      steps: ['drop', 'http-500', 'error', 'FORBIDDEN', 'NOT_FOUND', 'RATE_LIMITED', 'UNAUTHENTICATED', 'false', 'ok'],
    });
    const answers: Awaited<ReturnType<typeof report>>[] = [];
    for (let i = 0; i < 10; i++) answers.push(await report({ state: 'LOCKED', occurredAt: `2026-01-05T08:00:0${i}.000Z` }));
    const code = (a: (typeof answers)[number]) =>
      typeof a === 'string' ? a : typeof a.body === 'string' ? a.status : (a.body.errors?.[0]?.extensions ?? a.body.data);
    expect(answers.map(code)).toEqual([
      'dropped',
      500,
      null, // an error with no code, and no data
      { code: 'FORBIDDEN' },
      { code: 'NOT_FOUND' },
      { code: 'RATE_LIMITED' },
      { code: 'UNAUTHENTICATED' },
      { reportFocusState: false },
      { reportFocusState: true },
      { reportFocusState: true },
    ]);
    const errorAnswer = answers[2] as { body: { errors: unknown[] } };
    expect(errorAnswer.body.errors).toEqual([{ message: 'something broke' }]);

    const log = await control<FocusLog>(server, 'focus');
    // Every call is kept in order with what it got; only the accepted ones are reports.
    expect(log.calls.map((c) => c.outcome)).toEqual(['DROPPED', 'HTTP_500', 'NO_CODE', 'FORBIDDEN', 'NOT_FOUND', 'RATE_LIMITED', 'UNAUTHENTICATED', 'FALSE', 'OK', 'OK']);
    expect(log.calls.map((c) => c.input.state)).toEqual(Array(10).fill('LOCKED'));
    expect(log.reports.map((r) => r.occurredAt)).toEqual(['2026-01-05T08:00:08.000Z', '2026-01-05T08:00:09.000Z']);
  });

  it('refuses a step it does not know', async () => {
    await expect(control(server, 'focus/steps', { steps: ['maybe'] })).rejects.toThrow(/unknown step/);
    await expect(control(server, 'focus/steps', { steps: [] })).rejects.toThrow(/steps must be/);
  });
});

describe('focus on a session', () => {
  it('turns focus on with a notice to the class; the session read carries focus, capture block and watermark', async () => {
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    await control(server, 'focus/session', { sessionId: SESSION, focusOn: true });
    expect(await rt.next('focus.changed')).toMatchObject({ session_id: SESSION, parts: ['session'] });
    await control(server, 'focus/session', { sessionId: SESSION, captureBlock: true, watermark: { mode: 'NAME_USERNAME', text: 'An · an.nguyen' } });
    await rt.next('session.changed');
    const s = (await ok(server, CLASS_SESSION, { id: SESSION }, { token: AN })).classSession!;
    expect([s.focusOn, s.captureBlock, s.watermark]).toEqual([true, true, { mode: 'NAME_USERNAME', text: 'An · an.nguyen' }]);
  });

  it('refuses an unknown session and a watermark of the wrong shape', async () => {
    await expect(control(server, 'focus/session', { sessionId: 'nope', focusOn: true })).rejects.toThrow(/404/);
    await expect(control(server, 'focus/session', { sessionId: SESSION, watermark: { mode: 'LOUD', text: 'x' } })).rejects.toThrow(/400/);
  });

  it('keeps the capabilities a join sends', async () => {
    const caller = { token: AN, device: 'dev-an' };
    await ok(server, JOIN_SESSION, { subjectId: SUBJECT, capabilities: ['FOCUS_LOCK'] }, caller);
    const entry = (await ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, caller)).joinLobby.entry!;
    await ok(server, ADMIT, { sessionId: SESSION, entryIds: [entry.id] }, { token: TEACHER });
    await ok(server, JOIN_SESSION, { subjectId: SUBJECT, capabilities: ['FOCUS_LOCK'] }, caller);
    const log = await control<FocusLog>(server, 'focus');
    expect(log.seats).toContainEqual({ sessionId: SESSION, accountId: 'u-an', capabilities: ['FOCUS_LOCK'] });
  });
});
