// What a test scripts about a class in progress, without a teacher's client,
// under /__test/room/<session>/...: any field of the class session as a
// student reads it, a student's own microphone permission, the class board
// opened or not, hands raised and lowered for a student, and the reports
// students sent (class views, microphone, speaking turns, leaving).

import type { ServerResponse } from 'node:http';
import { HttpError, optStr, sendJson, str } from '../http-util';
import type { ClassSession, World } from '../world';
import type { Ports } from './common';

export interface RoomReport {
  at: number;
  sessionId: string;
  accountId: string;
  kind: 'classView' | 'mic' | 'speakTurn' | 'speaking' | 'leave';
  fields: Record<string, unknown>;
}

const overrides = new WeakMap<ClassSession, Record<string, unknown>>();
const micOverrides = new WeakMap<ClassSession, Map<string, string>>();
const unopened = new WeakSet<ClassSession>();
const reports = new WeakMap<World, RoomReport[]>();

/** Fields of the session view a test set, over what the model gives. */
export function withOverrides<T extends Record<string, unknown>>(s: ClassSession, view: T, accountId: string): T {
  const mine = micOverrides.get(s)?.get(accountId);
  const set = overrides.get(s);
  if (!set && mine === undefined) return view;
  return { ...view, ...set, ...(mine !== undefined ? { myMic: mine } : {}) };
}

/** The class board is null until the teacher opens it, once a test said it is not open. */
export function boardOpened(s: ClassSession): boolean {
  return !unopened.has(s);
}

export function recordReport(world: World, r: RoomReport): void {
  let list = reports.get(world);
  if (!list) reports.set(world, (list = []));
  list.push(r);
}

export function reportsOf(world: World, sessionId: string): RoomReport[] {
  return (reports.get(world) ?? []).filter((r) => r.sessionId === sessionId);
}

const MY_MIC_STATES = ['ALLOWED', 'DENIED', 'FOLLOW_POLICY', 'LOCKED'] as const;

/** Model fields a session change sets directly; the rest are view overrides. */
const MODEL_FIELDS = ['focusOn', 'captureBlock', 'roomLocked', 'reactionsOff', 'watermark', 'peerCamsAllowed'] as const;

function setSessionFields(ports: Ports, s: ClassSession, fields: Record<string, unknown>): Record<string, unknown> {
  const view: Record<string, unknown> = { ...overrides.get(s) };
  for (const [k, v] of Object.entries(fields)) {
    if ((MODEL_FIELDS as readonly string[]).includes(k)) (s as unknown as Record<string, unknown>)[k] = v;
    else if (k === 'micPolicy') {
      if (v !== 'OPEN' && v !== 'LOCKED') throw new HttpError(400, 'micPolicy must be OPEN or LOCKED');
      if (s.micPolicy !== v) {
        s.micPolicy = v;
        s.micPolicyVersion += 1;
        ports.rt.notifySession(s.id, 'mic.policy.changed');
      }
    } else view[k] = v;
  }
  overrides.set(s, view);
  return { ...view, focusOn: s.focusOn, captureBlock: s.captureBlock, micPolicy: s.micPolicy, micPolicyVersion: s.micPolicyVersion };
}

function raise(ports: Ports, world: World, s: ClassSession, accountId: string, up: boolean, now: number): number {
  if (!world.accounts.has(accountId)) throw new HttpError(404, `no account ${accountId}`);
  const had = s.hands.has(accountId);
  if (up && !had) s.hands.set(accountId, { accountId, raisedAt: now, order: ++s.handOrder, pin: null });
  else if (!up && had) s.hands.delete(accountId);
  else return s.hands.size;
  ports.rt.handsChanged(s.id);
  return s.hands.size;
}

/** Handles the scripting actions; false when `action` is not one of them. */
export function handleSessionScript(ports: Ports, world: World, now: number, s: ClassSession, action: string | undefined, method: string, body: Record<string, unknown>, res: ServerResponse): boolean {
  if (action === 'reports' && method === 'GET') {
    sendJson(res, 200, reportsOf(world, s.id));
    return true;
  }
  if (method !== 'POST') return false;
  switch (action) {
    case 'session': {
      // { fields: {...}, notify?: type, parts?: [...] }: the notice is a session.changed unless told otherwise or "none".
      const fields = body.fields;
      if (typeof fields !== 'object' || fields === null || Array.isArray(fields)) throw new HttpError(400, 'fields must be an object');
      const view = setSessionFields(ports, s, fields as Record<string, unknown>);
      const notify = optStr(body.notify, 'notify') ?? 'session.changed';
      if (notify !== 'none') ports.rt.notifySession(s.id, notify, Array.isArray(body.parts) ? { parts: body.parts } : {});
      sendJson(res, 200, view);
      return true;
    }
    case 'mic-override': {
      const accountId = str(body.accountId, 'accountId');
      if (!world.studentsOf(s.id).has(accountId)) throw new HttpError(404, `${accountId} is no student of this class`, 'NOT_FOUND');
      const myMic = body.myMic;
      if (myMic !== null && !(MY_MIC_STATES as readonly unknown[]).includes(myMic)) throw new HttpError(400, `myMic must be one of ${MY_MIC_STATES.join(', ')} or null`, 'BAD_REQUEST');
      let m = micOverrides.get(s);
      if (!m) micOverrides.set(s, (m = new Map()));
      if (myMic === null) m.delete(accountId);
      else m.set(accountId, str(myMic, 'myMic'));
      ports.rt.notifyAccount(accountId, 'mic.override.changed', { session_id: s.id });
      sendJson(res, 200, { myMic: m.get(accountId) ?? null });
      return true;
    }
    case 'class-board': {
      // { open: false } hides the class board from reads until { open: true }.
      if (typeof body.open !== 'boolean') throw new HttpError(400, 'open must be true or false');
      if (body.open) unopened.delete(s);
      else unopened.add(s);
      ports.rt.notifySession(s.id, 'session.changed', { parts: ['board'] });
      sendJson(res, 200, { open: body.open, boardId: s.classBoardId });
      return true;
    }
    case 'hands': {
      const accountId = str(body.accountId, 'accountId');
      sendJson(res, 200, { raised: raise(ports, world, s, accountId, body.up !== false, now) });
      return true;
    }
  }
  return false;
}
