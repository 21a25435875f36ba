// A teacher's switches on a class in progress, under /__test/room/<session>/:
// focus, capture blocking, the watermark, the microphone policy, a one-off
// mute, classmates' cameras, the spotlight, the board interface level, the
// staff's gender and the lead teacher's connection.
// Each changes the session as every student's next read sees it and sends
// the realtime notice the backend sends for it. The actor is the lead
// teacher unless `as` (an account) or `token` (a sign-in) names another;
// someone who does not teach the class is refused as the backend would.

import { HttpError, optStr } from '../http-util';
import type { Account, ClassSession, World } from '../world';
import { randomId } from '../world';
import type { Ports } from './common';
import { levelsOf } from './schedule';

/** The backend's refusals, answered as JSON `{code, reason?, message}`. */
export const notFound = (message: string) => new HttpError(404, message, 'NOT_FOUND');
export const badRequest = (message: string) => new HttpError(400, message, 'BAD_REQUEST');
export const forbidden = (message: string, reason?: string) => new HttpError(403, message, 'FORBIDDEN', reason);

export function sessionOf(world: World, id: string | undefined): ClassSession {
  const s = id ? world.sessions.get(id) : undefined;
  if (!s) throw notFound(`no session ${id}`);
  return s;
}

/** The lead teacher of a session: whom the school's own actions are made by. */
function leadOf(world: World, s: ClassSession): string {
  const subject = world.subjectOfSession(s.id);
  const lead = subject?.teacherIds.find((id) => world.accounts.get(id)?.role === 'TEACHER') ?? subject?.teacherIds[0];
  if (!lead) throw new HttpError(409, `session ${s.id} has no teacher`);
  return lead;
}

/** Who acts: `token` (a live sign-in), else `as` (an account id), else the lead teacher; staff of a class still running only. */
export function teacherOf(world: World, s: ClassSession, body: Record<string, unknown>): Account {
  const token = optStr(body.token, 'token');
  let account: Account | undefined;
  if (token !== undefined) {
    account = world.authenticate(token)?.account;
    if (!account) throw new HttpError(401, 'no live sign-in has this token', 'UNAUTHENTICATED');
  } else {
    const id = optStr(body.as, 'as') ?? leadOf(world, s);
    account = world.accounts.get(id);
    if (!account) throw notFound(`no account ${id}`);
  }
  if (!world.staffOf(s.id).has(account.id)) throw forbidden(`${account.id} does not teach this class`);
  if (s.status === 'ENDED') throw forbidden(`session ${s.id} has ended`, 'SESSION_ENDED');
  return account;
}

function bool(v: unknown, name: string): boolean {
  if (typeof v !== 'boolean') throw badRequest(`${name} must be true or false`);
  return v;
}

function studentOfClass(world: World, s: ClassSession, v: unknown, name = 'accountId'): string {
  if (typeof v !== 'string' || v === '') throw badRequest(`${name} must be an account id`);
  if (!world.studentsOf(s.id).has(v)) throw notFound(`${v} is no student of this class`);
  return v;
}

const WATERMARK_MODES = ['NAME_USERNAME', 'OFF', 'USERNAME'] as const;

export function watermarkOf(v: unknown): { mode: string; text: string } | null {
  if (v === null) return null;
  if (typeof v !== 'object' || Array.isArray(v)) throw badRequest('watermark must be {mode, text} or null');
  const w = v as Record<string, unknown>;
  if (!(WATERMARK_MODES as readonly unknown[]).includes(w.mode)) throw badRequest(`watermark.mode must be one of ${WATERMARK_MODES.join(', ')}`);
  if (typeof w.text !== 'string') throw badRequest('watermark.text must be a text');
  // Nothing is drawn without a mode; the text follows it.
  return { mode: w.mode as string, text: w.mode === 'OFF' ? '' : w.text };
}

/** In ten-thousandths of the 16:9 board frame: a window that lies inside it. */
function frameOf(v: unknown): { x: number; y: number; w: number } | null {
  if (v === null || v === undefined) return null;
  if (typeof v !== 'object' || Array.isArray(v)) throw badRequest('frame must be {x, y, w} or null');
  const f = v as Record<string, unknown>;
  const part = (k: 'x' | 'y' | 'w', min: number) => {
    const n = f[k];
    if (typeof n !== 'number' || !Number.isInteger(n) || n < min || n > 10_000) throw badRequest(`frame.${k} must be a whole number from ${min} to 10000`);
    return n;
  };
  const frame = { x: part('x', 0), y: part('y', 0), w: part('w', 1) };
  if (frame.x + frame.w > 10_000) throw badRequest('frame must lie inside the board frame (x + w ≤ 10000)');
  return frame;
}

export interface SettingsContext extends Ports {
  world: World;
  now: number;
}

/** Focus mode on or off (and capture blocking with it when given). */
function setFocus(c: SettingsContext, s: ClassSession, on: boolean, captureBlock?: boolean): void {
  const focusChanged = s.focusOn !== on;
  s.focusOn = on;
  if (captureBlock !== undefined) setCaptureBlock(c, s, captureBlock);
  if (focusChanged) c.rt.notifySession(s.id, 'focus.changed', { parts: ['session'] });
}

function setCaptureBlock(c: SettingsContext, s: ClassSession, on: boolean): void {
  if (s.captureBlock === on) return;
  s.captureBlock = on;
  c.rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
}

/** The host's connection: lost (dropped), left on purpose, or back; the assistant may be in the room holding the class. */
function setHost(c: SettingsContext, s: ClassSession, state: string, assistant: boolean | undefined): Record<string, unknown> {
  const { world, now } = c;
  if (state !== 'lost' && state !== 'left' && state !== 'back') throw badRequest('state must be lost, left or back');
  const subject = world.subjectOfSession(s.id)!;
  const host = subject.teacherIds.find((id) => world.accounts.get(id)?.role === 'TEACHER');
  if (!host) throw new HttpError(409, `session ${s.id} has no lead teacher`);
  const helper = subject.teacherIds.find((id) => world.accounts.get(id)?.role === 'ASSISTANT');
  if (assistant !== undefined && !helper) throw new HttpError(409, `session ${s.id} has no assistant`);
  const seatStaff = (accountId: string) => {
    if (world.inRoom(s.id, accountId)) return;
    world.participants.push({
      sessionId: s.id, accountId, deviceKey: null, token: null, deviceLabel: 'Máy giáo viên', joinedAt: now, leftAt: null, leftReason: null,
      rejoinToken: `rj-${randomId(12)}`, view: null, capabilities: [], viaLobby: false, mic: null,
    });
  };
  const unseat = (accountId: string, why: 'DROPPED' | 'LEFT') => {
    const here = world.inRoom(s.id, accountId);
    if (!here) return;
    here.leftAt = now;
    here.leftReason = why;
  };
  if (helper && assistant === true) seatStaff(helper);
  if (helper && assistant === false) unseat(helper, 'LEFT');
  if (state === 'back') seatStaff(host);
  else {
    const why = state === 'lost' ? 'DROPPED' : 'LEFT';
    const gone = !world.inRoom(s.id, host) ? world.lastStay(s.id, host) : undefined;
    // Already away: the loss keeps its time, only how it happened may change.
    if (gone) gone.leftReason = why;
    else {
      // A host who never came in is seated first, so that there is a stay to lose.
      seatStaff(host);
      unseat(host, why);
    }
  }
  const holds = state !== 'back' && helper !== undefined && !!world.inRoom(s.id, helper);
  c.rt.notifySession(s.id, 'roster.changed');
  c.rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
  c.rt.notifySession(s.id, 'host.changed', holds ? { controller_account_id: helper } : {});
  return { state, controllerAccountId: holds ? helper : null };
}

/** The settings actions; undefined when `action` is none of them. */
export function handleClassSettings(c: SettingsContext, s: ClassSession, action: string | undefined, body: Record<string, unknown>): Record<string, unknown> | undefined {
  const { world, rt, now } = c;
  switch (action) {
    case 'focus': {
      teacherOf(world, s, body);
      const on = bool(body.on, 'on');
      const capture = body.captureBlock === undefined ? undefined : bool(body.captureBlock, 'captureBlock');
      setFocus(c, s, on, capture);
      return { focusOn: s.focusOn, captureBlock: s.captureBlock };
    }
    case 'capture-block': {
      teacherOf(world, s, body);
      setCaptureBlock(c, s, bool(body.on, 'on'));
      return { captureBlock: s.captureBlock };
    }
    case 'watermark': {
      teacherOf(world, s, body);
      if (!('watermark' in body)) throw badRequest('watermark must be {mode, text} or null');
      const next = watermarkOf(body.watermark);
      if (JSON.stringify(next) !== JSON.stringify(s.watermark ?? null)) {
        s.watermark = next;
        rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
      }
      return { watermark: s.watermark };
    }
    case 'mic-policy': {
      teacherOf(world, s, body);
      const policy = body.policy;
      if (policy !== 'OPEN' && policy !== 'LOCKED') throw badRequest('policy must be OPEN or LOCKED');
      if (s.micPolicy !== policy) {
        s.micPolicy = policy;
        s.micPolicyVersion += 1;
        rt.notifySession(s.id, 'mic.policy.changed');
      }
      return { micPolicy: s.micPolicy, micPolicyVersion: s.micPolicyVersion };
    }
    case 'mic-muted': {
      // Muted once: the student's own permission (myMic) stays as it was.
      teacherOf(world, s, body);
      const accountId = studentOfClass(world, s, body.accountId);
      if (!world.inRoom(s.id, accountId)) throw new HttpError(409, `${accountId} is not in the class`, 'NOT_IN_ROOM');
      const { delivered } = rt.notifyAccount(accountId, 'mic.muted', { session_id: s.id });
      return { delivered };
    }
    case 'peer-cams': {
      teacherOf(world, s, body);
      const allowed = bool(body.allowed, 'allowed');
      if (s.peerCamsAllowed !== allowed) {
        s.peerCamsAllowed = allowed;
        rt.notifySession(s.id, 'session.settings.changed');
      }
      return { peerCamsAllowed: s.peerCamsAllowed };
    }
    case 'spotlight': {
      teacherOf(world, s, body);
      if (!('accountId' in body)) throw badRequest('accountId must be a student of the class or null');
      const before = JSON.stringify(s.spotlight);
      if (body.accountId === null) s.spotlight = null;
      else {
        const accountId = studentOfClass(world, s, body.accountId);
        const frame = frameOf(body.frame);
        // The same student keeps their time on the spotlight; only the frame moves.
        const since = s.spotlight?.accountId === accountId ? s.spotlight.since : now;
        s.spotlight = { accountId, since, frame };
      }
      if (JSON.stringify(s.spotlight) !== before) rt.notifySession(s.id, 'spotlight.changed');
      return { spotlight: s.spotlight };
    }
    case 'board-ui': {
      // The board interface level and age band follow the class's grade.
      teacherOf(world, s, body);
      const grade = body.grade;
      if (typeof grade !== 'number' || !Number.isInteger(grade) || grade < 1 || grade > 12) throw badRequest('grade must be a whole number from 1 to 12');
      const subject = world.subjectOfSession(s.id)!;
      if (subject.grade !== grade) {
        subject.grade = grade;
        rt.notifySession(s.id, 'class.board_ui.changed');
      }
      return { grade, ...levelsOf(grade) };
    }
    case 'staff-gender': {
      // The school changes a teacher's or assistant's gender; students keep the one they first saw until their next stay.
      teacherOf(world, s, body);
      const accountId = typeof body.accountId === 'string' ? body.accountId : '';
      if (!world.staffOf(s.id).has(accountId)) throw notFound(`${accountId || 'accountId'} is no teacher of this class`);
      const gender = body.gender;
      if (gender !== null && gender !== 'MALE' && gender !== 'FEMALE') throw badRequest('gender must be MALE, FEMALE or null');
      const a = world.accounts.get(accountId)!;
      if ((a.gender ?? null) !== gender) {
        a.gender = gender;
        rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
      }
      return { accountId, gender };
    }
    case 'host': {
      teacherOf(world, s, body);
      return setHost(c, s, typeof body.state === 'string' ? body.state : '', body.assistant === undefined ? undefined : bool(body.assistant, 'assistant'));
    }
  }
  return undefined;
}
