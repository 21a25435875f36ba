// Speaking turns and the one-off class mute, as a teacher runs them:
// inviting a student to speak (the invitation and its end go to that
// student's device only), ending the turn, and muting the whole class once.
// A turn nobody reported on counts as failed after its report time.

import { HttpError, optStr, str } from '../http-util';
import type { ClassSession, SpeakTurn, World } from '../world';
import { randomId } from '../world';
import { notFound, teacherOf, type SettingsContext } from './class-settings';

/** An invited student's device reports within this, or the turn counts as failed. */
export const TURN_REPORT_MS = 10_000;

/** The active turn as of `now`: an unreported one past its report time has failed. True when that changed it. */
export function settleTurn(s: ClassSession, now: number): boolean {
  const t = s.activeTurn;
  if (!t || t.status !== 'INVITING' || now - t.invitedAt < TURN_REPORT_MS) return false;
  t.status = 'FAILED';
  t.failReason = 'NETWORK';
  return true;
}

/** The student's device in the class: the invitation goes there, not to their other sign-ins. */
function deviceOf(world: World, s: ClassSession, accountId: string): { token: string } | { device: string } {
  const here = world.inRoom(s.id, accountId);
  if (!here) throw new HttpError(409, `${accountId} is not in the class`, 'NOT_IN_ROOM');
  if (here.token) return { token: here.token };
  if (here.deviceKey) return { device: here.deviceKey };
  throw new HttpError(409, `${accountId} has no device in the class`, 'NOT_IN_ROOM');
}

function endTurn(c: SettingsContext, s: ClassSession, t: SpeakTurn): void {
  t.status = 'ENDED';
  s.activeTurn = null;
  if (c.world.inRoom(s.id, t.accountId)) c.rt.notifyDevice(deviceOf(c.world, s, t.accountId), 'speak.ended', { session_id: s.id, turn_id: t.id });
  c.rt.notifySession(s.id, 'speak.changed');
}

/** Invites a student to speak: any turn before ends, the student's hand goes down. */
export function inviteToSpeak(c: SettingsContext, s: ClassSession, accountId: string, by: string, auto = false): SpeakTurn {
  const device = deviceOf(c.world, s, accountId);
  if (s.activeTurn) endTurn(c, s, s.activeTurn);
  const turn: SpeakTurn = { id: `turn-${randomId(8)}`, accountId, status: 'INVITING', failReason: null, invitedAt: c.now, auto };
  s.activeTurn = turn;
  if (s.hands.delete(accountId)) c.rt.handsChanged(s.id);
  c.rt.notifyDevice(device, 'speak.invited', { session_id: s.id, turn_id: turn.id, from_account_id: by });
  c.rt.notifySession(s.id, 'speak.changed');
  return turn;
}

const turnView = (t: SpeakTurn) => ({ turnId: t.id, accountId: t.accountId, status: t.status, failReason: t.failReason });

/** The turn actions; undefined when `action` is none of them. */
export function handleSpeakTurns(c: SettingsContext, s: ClassSession, action: string | undefined, body: Record<string, unknown>): Record<string, unknown> | undefined {
  const { world } = c;
  switch (action) {
    case 'speak-invite': {
      const by = teacherOf(world, s, body);
      const accountId = str(body.accountId, 'accountId');
      if (!world.studentsOf(s.id).has(accountId)) throw notFound(`${accountId} is no student of this class`);
      return turnView(inviteToSpeak(c, s, accountId, by.id));
    }
    case 'speak-end': {
      teacherOf(world, s, body);
      const t = s.activeTurn;
      const want = optStr(body.turnId, 'turnId');
      if (!t || (want !== undefined && want !== t.id)) throw notFound('no such speaking turn');
      settleTurn(s, c.now);
      const view = turnView(t);
      endTurn(c, s, t);
      return { ...view, status: 'ENDED' };
    }
    case 'speak-turn': {
      if (settleTurn(s, c.now)) c.rt.notifySession(s.id, 'speak.changed');
      return { turn: s.activeTurn ? turnView(s.activeTurn) : null };
    }
    case 'mute-once': {
      // Everyone's mic off once; the permission stays, the version says it is new.
      teacherOf(world, s, body);
      s.micPolicyVersion += 1;
      c.rt.notifySession(s.id, 'mic.policy.changed');
      return { micPolicy: s.micPolicy, micPolicyVersion: s.micPolicyVersion };
    }
  }
  return undefined;
}
