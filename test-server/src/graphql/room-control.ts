// Teacher actions on a class for tests, without a teacher's client, under
// /__test/room/<session>/<action>: admit, lock, remove, readmit, end,
// presence, the rejoin pass with its two-minute readmission pass, superseding
// a device, stars and quiz runs, and joinClassSession scripted per attempt
// (session scripting: session-script.ts).

import type { ServerResponse } from 'node:http';
import { controlReview } from '../review/settings';
import { HttpError, optNum, optStr, sendJson, str } from '../http-util';
import type { RtHub } from '../rt/hub';
import type { ClassSession, World } from '../world';
import type { BoardState } from '../collab/board-state';
import { randomId } from '../world';
import type { Ports } from './common';
import { admitEntries, endSession, rejoinWindowOf, setRejoinWindow } from './room';
import { controlActivities } from './activities';
import { controlQuickActivities } from './quick-activities';
import { controlQuizRun } from './quiz-engine';
import { demoQuiz } from './quiz-demo';
import { setJoinScript } from './join-script';
import { readmit } from './removal';
import { handleSessionScript } from './session-script';
import { handleClassSettings, sessionOf } from './class-settings';
import { handleClassBoard } from './class-board-actions';
import { handleClassBoardMath } from './class-board-math';
import { handleClassMedia } from './class-media-actions';
import { demoMediaOnce } from '../media/demo-media';
import { handleSpeakTurns, inviteToSpeak, settleTurn } from './speak-turns';
import { handleScreenShare } from './screen-share';
import { handleChatControl } from './chat-control';
import { demoTeacherGreets } from './chat-demo';
import { handleGroupsControl } from './groups/control';
import { DEMO_GROUPS_AFTER_MS, DEMO_GROUPS_FOR_MS, demoGroups, type DemoGroupsState } from './groups/demo';
import { demoTeacherWritesFormula } from './demo-formula';

export interface RoomControlContext {
  world: World;
  rt: RtHub;
  collab: Ports['collab'];
  now: number;
}

function lobbyView(world: World, s: ClassSession) {
  return world.lobbyOf(s.id).map((e) => ({ id: e.id, accountId: e.accountId, status: e.status, reason: e.reason, deviceLabel: e.deviceLabel, deviceKey: e.deviceKey, signedIn: e.token !== null }));
}

function teacherPresence(c: RoomControlContext, s: ClassSession, present: boolean, who: string | undefined): void {
  const accountId = who ?? c.world.subjectOfSession(s.id)?.teacherIds[0];
  if (!accountId || !c.world.staffOf(s.id).has(accountId)) throw new HttpError(400, 'accountId must be staff of the session');
  classPresence(c, s, accountId, present);
}

/**
 * A teacher or a student of the class comes into the room or goes, as the
 * school records it: the roster (and, for staff, the session) changes with
 * its realtime notices. Nothing happens when the person already is where
 * they go. Only the class's own people: anyone else is refused.
 */
export function classPresence(c: RoomControlContext, s: ClassSession, accountId: string, present: boolean): void {
  const { world, now } = c;
  const staff = world.staffOf(s.id).has(accountId);
  if (!staff && !world.studentsOf(s.id).has(accountId)) throw new HttpError(403, `${accountId} is not of this class`, 'FORBIDDEN', 'NOT_IN_CLASS');
  if (present && s.status === 'ENDED') throw new HttpError(409, 'the session has ended', 'FAILED_PRECONDITION', 'SESSION_ENDED');
  const here = world.inRoom(s.id, accountId);
  if (present && !here) {
    world.participants.push({
      sessionId: s.id, accountId, deviceKey: null, token: null, deviceLabel: staff ? 'Máy giáo viên' : 'Máy học sinh', joinedAt: now, leftAt: null, leftReason: null,
      rejoinToken: `rj-${randomId(12)}`, view: null, capabilities: [], viaLobby: false, mic: null,
    });
  } else if (!present && here) {
    here.leftAt = now;
    here.leftReason = 'LEFT';
  } else return;
  c.rt.notifySession(s.id, 'roster.changed');
  if (staff) c.rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
}

export function handleRoomControl(c: RoomControlContext, method: string, parts: string[], body: Record<string, unknown>, res: ServerResponse): void {
  const { world, now } = c;
  const ports: Ports = { rt: c.rt, collab: c.collab };
  if (parts[0] === 'rejoin-pass') {
    if (method === 'POST') {
      const ms = body.ms === null ? null : optNum(body.ms, 'ms');
      if (ms !== undefined && ms !== null && ms < 0) throw new HttpError(400, 'ms must not be negative');
      setRejoinWindow(world, ms ?? null);
    }
    return sendJson(res, 200, { ms: rejoinWindowOf(world) });
  }
  if (parts[0] === 'join-script' && method === 'POST') return sendJson(res, 200, setJoinScript(world, body.steps, optStr(body.uid, 'uid')));
  const s = sessionOf(world, parts[0]);
  const action = parts[1];
  if (method === 'GET' && action === 'lobby') return sendJson(res, 200, lobbyView(world, s));
  const chat = handleChatControl({ rt: c.rt, world, now }, s, action, method, body);
  if (chat !== undefined) return sendJson(res, 200, chat);
  if (handleSessionScript(ports, world, now, s, action, method, body, res)) return;
  if (action === 'groups') return sendJson(res, 200, handleGroupsControl({ world, rt: c.rt, now }, s, method, body));
  if (method !== 'POST') throw new HttpError(405, 'POST only');
  const settings = { ...ports, world, now };
  const done = handleClassSettings(settings, s, action, body) ?? handleSpeakTurns(settings, s, action, body) ?? handleClassBoard(settings, s, action, body) ?? handleClassBoardMath(settings, s, action, body) ?? handleScreenShare(settings, s, action, method, body) ?? handleClassMedia(settings, s, action, body);
  if (done) return sendJson(res, 200, done);
  switch (action) {
    case 'admit': {
      // entry_id as the realtime notice names it; without one, everyone waiting.
      const one = optStr(body.entry_id ?? body.entryId, 'entry_id');
      const ids = one ? [one] : world.lobbyOf(s.id).filter((e) => e.status === 'WAITING').map((e) => e.id);
      return sendJson(res, 200, { admitted: admitEntries(ports, world, s, ids, now) });
    }
    case 'lock': {
      // Lock notices go to staff only: waiting students are not told.
      s.roomLocked = body.locked !== false;
      return sendJson(res, 200, { roomLocked: s.roomLocked });
    }
    case 'remove': {
      const accountId = str(body.accountId, 'accountId');
      const removal = { removalId: `rm-${randomId(8)}`, removedAt: now, readmitted: false };
      s.removed.set(accountId, removal);
      const here = world.inRoom(s.id, accountId);
      if (here) {
        here.leftAt = now;
        here.leftReason = 'KICKED';
      }
      for (const e of world.lobbyOf(s.id)) {
        if (e.accountId === accountId && (e.status === 'WAITING' || e.status === 'ADMITTED')) e.status = 'EXPIRED';
      }
      c.rt.participantRemoved(s.id, accountId, removal.removalId);
      c.rt.notifySession(s.id, 'lobby.changed');
      return sendJson(res, 200, removal);
    }
    case 'readmit': {
      const accountId = str(body.accountId, 'accountId');
      const removal = s.removed.get(accountId);
      if (!removal) throw new HttpError(404, `${accountId} was not removed`);
      readmit(removal, now);
      c.rt.participantReadmitted(s.id, accountId, removal.removalId);
      c.rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
      return sendJson(res, 200, removal);
    }
    case 'end': {
      const reason = body.reason ?? 'TEACHER';
      if (reason !== 'TEACHER' && reason !== 'AUTO' && reason !== 'NEXT_SESSION') throw new HttpError(400, 'reason must be TEACHER, AUTO or NEXT_SESSION');
      endSession(ports, world, s, now, reason);
      return sendJson(res, 200, { status: s.status, reason });
    }
    case 'supersede': {
      // Another device of the student took the seat: the one in class hears of it and loses it.
      const accountId = str(body.accountId, 'accountId');
      const here = world.inRoom(s.id, accountId);
      if (!here) throw new HttpError(409, `${accountId} is not in the class`);
      const label = optStr(body.deviceLabel, 'deviceLabel');
      const heard = here.token ? c.rt.deviceSuperseded(s.id, { token: here.token }, label) : here.deviceKey ? c.rt.deviceSuperseded(s.id, { device: here.deviceKey }, label) : null;
      here.leftAt = now;
      here.leftReason = 'DROPPED';
      c.rt.notifySession(s.id, 'roster.changed');
      return sendJson(res, 200, { superseded: true, heard });
    }
    // The class hears of a star given or taken back as the backend tells it.
    case 'stars':
    case 'quiz':
      return sendJson(res, 200, controlActivities(world, s, action, body, now, c.rt));
    case 'quiz-run':
      return sendJson(res, 200, controlQuizRun(world, s, body, now, c.rt));
    case 'timer':
    case 'pick':
    case 'quick-check':
      return sendJson(res, 200, controlQuickActivities({ world, rt: c.rt, now }, s, action, body));
    case 'review':
      return sendJson(res, 200, controlReview(world, s.id, body));
    case 'presence':
      teacherPresence(c, s, body.present !== false, optStr(body.accountId, 'accountId'));
      return sendJson(res, 200, { ok: true });
  }
  throw new HttpError(404, `no room action ${action}`);
}

export interface DemoTeacher {
  /** One round of the teacher's habits, as the timer runs it; tests call it after moving the server clock. */
  tick(): void;
  stop(): void;
}

export interface DemoTeacherSettings {
  /** A waiting student is let in this long after asking. */
  admitAfterMs?: number;
  /** The class board is hidden or shown again this often on the server clock; 0: never. */
  boardEveryMs?: number;
  /** The lesson moves on this often on the server clock: work assigned to the class, a material shown, the board shown again; 0: never. */
  lessonEveryMs?: number;
  /** How often the teacher looks (real time); 0: only when told to (`tick`). */
  tickMs?: number;
  /** A student this long in class gets a quick check (open for a minute) and a star; 0: never. */
  activityAfterMs?: number;
  /** The first raised hand is invited to speak this long after it went up; 0: never. */
  inviteAfterMs?: number;
  /** A speaking turn the teacher started ends this long after the invitation. */
  turnMs?: number;
  /** A student this long in class sends the class into groups, once per lesson; 0: never. */
  groupsAfterMs?: number;
  /** The groups work this long before the teacher calls them back. */
  groupsForMs?: number;
  /** False: no formula on the class board. */
  formula?: boolean;
}

export const DEMO_ACTIVITY_AFTER_MS = 20_000;
export const DEMO_QUICK_CHECK_MS = 60_000;
export const DEMO_INVITE_AFTER_MS = 4_000;
export const DEMO_TURN_MS = 12_000;

export const DEMO_BOARD_EVERY_MS = 40_000;
export const DEMO_LESSON_EVERY_MS = 30_000;
/** The lesson's steps in turn. */
export const DEMO_LESSON_STEPS = ['assign', 'material', 'board'] as const;

/** One step of the demo lesson; a class without a teacher or a tab to do it skips it. */
function lessonStep(c: RoomControlContext, s: ClassSession, board: BoardState, step: (typeof DEMO_LESSON_STEPS)[number], round = 0): void {
  try {
    if (step === 'assign') {
      for (const accountId of c.world.studentsOf(s.id)) handleClassBoard(c, s, 'assign', { accountId, title: 'Bài tập trên lớp', dueInMin: 10 });
    } else if (step === 'material') {
      // The second material step plays a song for the class, once.
      if (round > 0 && demoMediaOnce(c, s)) return;
      const tab = [...c.world.boards.values()].find((b) => b.parentBoardId === board.id && b.kind === 'TAB' && !b.removed && !b.hidden);
      if (tab) handleClassBoard(c, s, 'view', { source: tab.id });
    } else handleClassBoard(c, s, 'view', { source: '' });
  } catch {
    // Nothing to do it with: the lesson goes on.
  }
}

/**
 * In the demo school (make run), a teacher who lets waiting students in after
 * a few seconds and now and then closes the class board and opens it again,
 * so that a student coming in sees both the stage and the board.
 */
export function startDemoTeacher(ctx: () => RoomControlContext, settings: DemoTeacherSettings = {}): DemoTeacher {
  const admitAfterMs = settings.admitAfterMs ?? 3_000;
  const boardEveryMs = settings.boardEveryMs ?? DEMO_BOARD_EVERY_MS;
  const tickMs = settings.tickMs ?? 1_000;
  const activityAfterMs = settings.activityAfterMs ?? DEMO_ACTIVITY_AFTER_MS;
  // Per session, when its quick check opened; per student stay, a star given.
  let checked = new Map<string, number>();
  let starred = new Set<string>();
  const inviteAfterMs = settings.inviteAfterMs ?? DEMO_INVITE_AFTER_MS;
  const turnMs = settings.turnMs ?? DEMO_TURN_MS;
  const lessonEveryMs = settings.lessonEveryMs ?? DEMO_LESSON_EVERY_MS;
  // When each session's board last turned, per world (a reset starts again).
  let turned = new Map<string, number>();
  // Each session's last lesson step: when, and which.
  let stepped = new Map<string, { at: number; n: number }>();
  const groupsAfterMs = settings.groupsAfterMs ?? DEMO_GROUPS_AFTER_MS;
  const groupsForMs = settings.groupsForMs ?? DEMO_GROUPS_FOR_MS;
  let grouped: DemoGroupsState = { opened: new Map() };
  let seen: World | null = null;
  const tick = () => {
    const c = ctx();
    if (seen !== c.world) {
      seen = c.world;
      turned = new Map();
      checked = new Map();
      starred = new Set();
      stepped = new Map();
      grouped = { opened: new Map() };
    }
    const settingsCtx = { rt: c.rt, collab: c.collab, world: c.world, now: c.now };
    for (const s of c.world.sessions.values()) {
      if (s.status === 'ENDED') continue;
      if (!s.roomLocked) {
        const due = c.world.lobbyOf(s.id).filter((e) => e.status === 'WAITING' && c.now - e.requestedAt >= admitAfterMs);
        if (due.length > 0) admitEntries({ rt: c.rt, collab: c.collab }, c.world, s, due.map((e) => e.id), c.now);
      }
      if (activityAfterMs > 0) demoActivities(c, s);
      if (inviteAfterMs > 0) {
        try {
          demoTurns(settingsCtx, s, inviteAfterMs, turnMs);
        } catch {
          // No teacher, or the student just left: the next look tries again.
        }
      }
      demoTeacherGreets(c, s);
      if (groupsAfterMs > 0) {
        try {
          demoGroups(c, s, grouped, groupsAfterMs, groupsForMs);
        } catch {
          // Groups already run by a test's hand: the teacher leaves them be.
        }
      }
      const board = c.world.boards.get(s.classBoardId);
      if (!board || board.closed) continue;
      if (settings.formula !== false) demoTeacherWritesFormula(c, s, board);
      if (lessonEveryMs > 0) {
        const last = stepped.get(s.id);
        if (!last) stepped.set(s.id, { at: c.now, n: 0 });
        else if (c.now - last.at >= lessonEveryMs) {
          stepped.set(s.id, { at: c.now, n: last.n + 1 });
          lessonStep(settingsCtx, s, board, DEMO_LESSON_STEPS[last.n % DEMO_LESSON_STEPS.length]!, Math.floor(last.n / DEMO_LESSON_STEPS.length));
        }
      }
      if (boardEveryMs <= 0) continue;
      const last = turned.get(s.id);
      if (last === undefined) turned.set(s.id, c.now);
      else if (c.now - last >= boardEveryMs) {
        turned.set(s.id, c.now);
        try {
          handleClassBoard(settingsCtx, s, 'board', { shown: board.hidden });
        } catch {
          // A class without a teacher to do it: nothing turns.
        }
      }
    }
  };
  function demoActivities(c: RoomControlContext, s: ClassSession): void {
    const students = c.world.studentsOf(s.id);
    const settled = c.world.participants.filter((p) => p.sessionId === s.id && p.leftAt === null && students.has(p.accountId) && c.now - p.joinedAt >= activityAfterMs);
    demoQuiz(c, s, settled.length ? Math.min(...settled.map((p) => p.joinedAt)) : null);
    if (settled.length === 0) return;
    const q = { world: c.world, rt: c.rt, now: c.now };
    try {
      const opened = checked.get(s.id);
      if (opened === undefined) {
        controlQuickActivities(q, s, 'quick-check', { action: 'open', kind: 'EMOJI3', question: 'Các em hiểu bài chưa?', shared: true });
        checked.set(s.id, c.now);
      } else if (opened >= 0 && c.now - opened >= DEMO_QUICK_CHECK_MS) {
        checked.set(s.id, -1);
        controlQuickActivities(q, s, 'quick-check', { action: 'end' });
      }
      for (const p of settled) {
        const stay = `${s.id}/${p.accountId}/${p.joinedAt}`;
        if (starred.has(stay)) continue;
        starred.add(stay);
        controlActivities(c.world, s, 'stars', { accountId: p.accountId, reason: 'SPOKE_WELL' }, c.now, c.rt);
      }
    } catch {
      // A class the teacher cannot run activities in (ended, or at its star limit).
    }
  }
  const timer = tickMs > 0 ? setInterval(tick, tickMs) : null;
  timer?.unref?.();
  return { tick, stop: () => timer && clearInterval(timer) };
}

/** The demo teacher's turns: the earliest hand up long enough is invited; the turn ends after its time. */
function demoTurns(c: RoomControlContext, s: ClassSession, inviteAfterMs: number, turnMs: number): void {
  const actions = { ...c, world: c.world, now: c.now };
  if (settleTurn(s, c.now)) c.rt.notifySession(s.id, 'speak.changed');
  const t = s.activeTurn;
  if (t) {
    if (t.auto && c.now - t.invitedAt >= turnMs) handleSpeakTurns(actions, s, 'speak-end', {});
    return;
  }
  const first = [...s.hands.values()].sort((a, b) => a.order - b.order)[0];
  if (!first || c.now - first.raisedAt < inviteAfterMs || !c.world.inRoom(s.id, first.accountId)) return;
  const lead = c.world.subjectOfSession(s.id)?.teacherIds.find((id) => c.world.accounts.get(id)?.role === 'TEACHER');
  if (lead) inviteToSpeak(actions, s, first.accountId, lead, true);
}
