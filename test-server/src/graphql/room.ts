// Entering a class: room entry, taking a seat or learning why not, the
// lobby, leaving, the views a student reports, and the staff side that
// drives a class (lobby list, roster, admitting, ending).

import type { Account, ClassSession, LobbyEntry, Participant, Subject, World } from '../world';
import { randomId, ROOM_TOKEN_MS } from '../world';
import {
  checkScope,
  classRoleOf,
  forbiddenRoom,
  inClass,
  iso,
  isoOrNull,
  isStaffRole,
  memberOf,
  revokeSession,
  schoolDate,
  staffOnly,
  str,
  studentOnly,
  viewerOf,
  type Args,
  type InClass,
  type Ports,
  type Root,
} from './common';
import { refusal, type GqlContext } from './endpoint';
import { usePass } from './removal';
import { currentLesson, entryState, levelsOf, nextLesson, sessionOfLesson } from './schedule';
import { recordReport } from './session-script';
import { familyName, lessonOfSession, lobbyEntryView, OPEN_BEFORE_MS, personView, roomLink, sessionView, staffOfSubject } from './views';
import { joinRoomOf } from './groups/join';

/** A rejoin this soon after a drop is no new entry (not refused by a lock, no lobby). */
export const REJOIN_WINDOW_MS = 60_000;

// Tests may shorten or lengthen the rejoin pass of one world.
const rejoinWindows = new WeakMap<World, number>();

export function setRejoinWindow(world: World, ms: number | null): void {
  if (ms === null) rejoinWindows.delete(world);
  else rejoinWindows.set(world, ms);
}

export function rejoinWindowOf(world: World): number {
  return rejoinWindows.get(world) ?? REJOIN_WINDOW_MS;
}

const DEFAULT_MEDIA_URL = 'ws://127.0.0.1:7880';
const DEFAULT_DEVICE_LABEL = 'Máy không tên';

interface DeviceCheck {
  mic: 'PASSED' | 'FAILED';
  camera: 'PASSED' | 'FAILED';
}

function deviceLabelOf(world: World, accountId: string, key: string | null): string {
  if (key) for (const d of world.devices.values()) if (d.accountId === accountId && d.key === key) return d.label;
  return DEFAULT_DEVICE_LABEL;
}

export function issueRoomToken(ctx: GqlContext, account: Account, room: string, participantId: string | null) {
  const token = `rt-${randomId(24)}`;
  ctx.world.roomTokens.set(token, { token, accountId: account.id, room, issuedAt: ctx.now, expiresAt: ctx.now + ROOM_TOKEN_MS });
  return {
    livekitUrl: ctx.world.schoolOf(account)?.mediaUrl ?? DEFAULT_MEDIA_URL,
    token,
    participantId,
    room,
    startMuted: account.role === 'STUDENT',
  };
}

/** The subject and session a join or room request is about. */
function target(ctx: GqlContext, args: Args): { viewer: Account; subject: Subject; session: ClassSession | undefined; staff: boolean } | null {
  const { world } = ctx;
  const viewer = viewerOf(ctx);
  const sessionId = str(args.sessionId);
  let session = sessionId ? world.sessions.get(sessionId) : undefined;
  if (sessionId && !session) return null;
  const subjectId = str(args.subjectId) ?? session?.subjectId;
  const slug = str(args.slug);
  const subject = subjectId ? world.subjects.get(subjectId) : [...world.subjects.values()].find((s) => s.slug === slug);
  if (!subject || (session && session.subjectId !== subject.id)) return null;
  if (!memberOf(subject, viewer)) throw forbiddenRoom();
  if (!session) {
    const lesson = currentLesson(world, subject, ctx.now);
    session = lesson ? sessionOfLesson(world, lesson) : undefined;
  }
  checkScope(ctx, session?.id ?? null);
  return { viewer, subject, session, staff: isStaffRole(viewer.role) };
}

function checkDevices(ctx: GqlContext, viewer: Account, check: unknown): void {
  const c = check as DeviceCheck | null | undefined;
  if (!c || isStaffRole(viewer.role) || !ctx.world.schoolOf(viewer)?.requireWorkingDevices) return;
  if (c.mic === 'FAILED' || c.camera === 'FAILED') {
    throw refusal('FORBIDDEN', 'Nhà trường yêu cầu mic và camera hoạt động', { reason: 'DEVICE_REQUIRED' });
  }
}

function sameDevice(ctx: GqlContext, x: { token: string | null; deviceKey: string | null }): boolean {
  return (ctx.token !== null && x.token === ctx.token) || (ctx.deviceKey !== null && x.deviceKey === ctx.deviceKey);
}

function teacherIn(world: World, s: ClassSession): boolean {
  return [...world.staffOf(s.id)].some((id) => world.inRoom(s.id, id));
}

function endStay(stay: Participant, now: number, why: NonNullable<Participant['leftReason']>): void {
  stay.leftAt = now;
  stay.leftReason = why;
}

const result = (outcome: string, more: Record<string, unknown> = {}) => ({
  outcome,
  token: null,
  session: null,
  role: null,
  otherDeviceLabel: null,
  canSwitch: null,
  opensAt: null,
  rejoinToken: null,
  roomKind: null,
  groupId: null,
  ...more,
});

export function roomRoot(ports: Ports): Root {
  const { rt } = ports;

  /** Notices of a change in who is in the room. */
  function rosterChanged(world: World, s: ClassSession, staffBefore: boolean): void {
    rt.notifySession(s.id, 'roster.changed');
    if (teacherIn(world, s) !== staffBefore) rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
  }

  function seat(ctx: GqlContext, c: InClass, args: Args, viaLobby: boolean) {
    const { world, now } = ctx;
    const { viewer, session: s } = c;
    const before = teacherIn(world, s);
    const old = world.inRoom(s.id, viewer.id);
    if (old) endStay(old, now, 'DROPPED');
    const stay: Participant = {
      sessionId: s.id,
      accountId: viewer.id,
      deviceKey: ctx.deviceKey,
      token: ctx.token,
      deviceLabel: deviceLabelOf(world, viewer.id, ctx.deviceKey),
      joinedAt: now,
      leftAt: null,
      leftReason: null,
      rejoinToken: `rj-${randomId(12)}`,
      view: null,
      capabilities: Array.isArray(args.capabilities) ? (args.capabilities as string[]) : [],
      viaLobby,
      mic: null,
    };
    world.participants.push(stay);
    if (s.status === 'SCHEDULED') s.status = 'LIVE';
    rosterChanged(world, s, before);
    // A student inside a running group gets the group's room.
    const room = isStaffRole(viewer.role) ? { roomKind: 'MAIN', groupId: null, room: s.id } : joinRoomOf(world, s.id, viewer.id);
    return result('TOKEN', {
      token: issueRoomToken(ctx, viewer, room.room, viewer.id),
      session: sessionView(ctx, c),
      role: classRoleOf(viewer),
      rejoinToken: stay.rejoinToken,
      roomKind: room.roomKind,
      groupId: room.groupId,
    });
  }

  return {
    roomEntry(args, ctx) {
      const t = target(ctx, args);
      if (!t) return null;
      const { world, now } = ctx;
      const { viewer, subject, session } = t;
      const lesson = session ? lessonOfSession(world, session) : currentLesson(world, subject, now);
      const { teacher, assistant } = staffOfSubject(world, subject);
      const next = nextLesson(world, new Set([subject.id]), now);
      return {
        state: entryState(world, lesson, viewer, now),
        role: classRoleOf(viewer),
        subjectId: subject.id,
        subjectName: subject.name,
        className: subject.className,
        language: subject.language,
        teacher: teacher ? personView(world, teacher.id) : null,
        assistant: assistant ? personView(world, assistant.id) : null,
        startsAt: isoOrNull(lesson?.startsAt),
        endsAt: isoOrNull(lesson?.endsAt),
        opensAt: lesson ? iso(lesson.startsAt - OPEN_BEFORE_MS) : null,
        session: session ? sessionView(ctx, { session, subject, viewer }) : null,
        next: next
          ? { subjectId: subject.id, subjectName: subject.name, className: subject.className, date: schoolDate(next.startsAt), startsAt: iso(next.startsAt), endsAt: iso(next.endsAt) }
          : null,
        teacherPresent: session ? teacherIn(world, session) : false,
        link: roomLink(world, subject),
        requireWorkingDevices: world.schoolOf(viewer)?.requireWorkingDevices ?? false,
        ...levelsOf(subject.grade),
        grade: subject.grade,
        gradeHint: null,
        subjectFamily: familyName(subject.family) ?? 'OTHER',
      };
    },

    classSession({ id }, ctx) {
      if (!ctx.world.sessions.has(String(id))) {
        viewerOf(ctx);
        return null;
      }
      return sessionView(ctx, inClass(ctx, id));
    },

    joinClassSession(args, ctx) {
      const t = target(ctx, args);
      if (!t) throw refusal('NOT_FOUND', 'Không có môn học này');
      const { world, now } = ctx;
      const { viewer, subject, session, staff } = t;
      checkDevices(ctx, viewer, args.deviceCheck);
      const lesson = session ? lessonOfSession(world, session) : currentLesson(world, subject, now);
      const state = entryState(world, lesson, viewer, now);
      const opensAt = lesson ? iso(lesson.startsAt - OPEN_BEFORE_MS) : null;
      if (state === 'NO_LESSON_TODAY' || state === 'NOT_YET' || !session) return result('NOT_OPEN', { opensAt });
      if (state === 'ENDED') return result('ENDED');
      if (state === 'REMOVED') return result('REMOVED');
      const c: InClass = { viewer, session, subject, staff };
      if (usePass(session, viewer.id, now)) return seat(ctx, c, args, false);
      if (staff) return seat(ctx, c, args, false);

      const here = world.inRoom(session.id, viewer.id);
      const rejoinToken = str(args.rejoinToken);
      if (here) {
        if (sameDevice(ctx, here) || (rejoinToken !== null && here.rejoinToken === rejoinToken)) return seat(ctx, c, args, false);
        if (args.switchDevice !== true) {
          return result('OTHER_DEVICE_IN_ROOM', { otherDeviceLabel: here.deviceLabel, canSwitch: !session.focusOn });
        }
        // The older device hears that this one took over, then loses its seat.
        if (here.token) rt.deviceSuperseded(session.id, { token: here.token }, deviceLabelOf(world, viewer.id, ctx.deviceKey));
        else if (here.deviceKey) rt.deviceSuperseded(session.id, { device: here.deviceKey }, deviceLabelOf(world, viewer.id, ctx.deviceKey));
        return seat(ctx, c, args, false);
      }
      const last = world.lastStay(session.id, viewer.id);
      const rejoin = !!last && rejoinToken !== null && last.rejoinToken === rejoinToken && now - (last.leftAt ?? 0) <= rejoinWindowOf(world);
      if (rejoin) return seat(ctx, c, args, last.viaLobby);
      if (state === 'ROOM_LOCKED') return result('ROOM_LOCKED');
      const admitted = world.lobbyOf(session.id).find((e) => e.accountId === viewer.id && e.status === 'ADMITTED' && sameDevice(ctx, e));
      if (admitted) {
        admitted.status = 'USED';
        rt.notifySession(session.id, 'lobby.changed');
        return seat(ctx, c, args, true);
      }
      if (session.autoAdmit) return seat(ctx, c, args, false);
      return result('NEEDS_LOBBY');
    },

    joinLobby(args, ctx) {
      const t = target(ctx, args);
      if (!t) throw refusal('NOT_FOUND', 'Không có môn học này');
      const { world, now } = ctx;
      const { viewer, subject, session } = t;
      checkDevices(ctx, viewer, args.deviceCheck);
      const lesson = session ? lessonOfSession(world, session) : currentLesson(world, subject, now);
      const state = entryState(world, lesson, viewer, now);
      if (state !== 'OPEN' || !session) {
        return { state, entry: null, session: session ? sessionView(ctx, { session, subject, viewer }) : null };
      }
      const view = () => sessionView(ctx, { session, subject, viewer });
      const mine = world.lobbyOf(session.id).find((e) => e.accountId === viewer.id && (e.status === 'WAITING' || e.status === 'ADMITTED') && sameDevice(ctx, e));
      if (mine) {
        // Asked again from this device: the same entry, now for this sign-in.
        mine.token = ctx.token;
        return { state, entry: lobbyEntryView(world, mine), session: view() };
      }
      const here = world.inRoom(session.id, viewer.id);
      const last = world.lastStay(session.id, viewer.id);
      const reason: LobbyEntry['reason'] = here ? 'OTHER_DEVICE' : last ? (session.focusOn ? 'LEFT_FOCUS' : 'REJOIN') : 'FIRST';
      const entry: LobbyEntry = {
        id: `lob-${randomId(9)}`,
        sessionId: session.id,
        accountId: viewer.id,
        deviceKey: ctx.deviceKey,
        token: ctx.token,
        deviceLabel: deviceLabelOf(world, viewer.id, ctx.deviceKey),
        reason,
        status: 'WAITING',
        requestedAt: now,
        admittedAt: null,
        leftAt: null,
      };
      world.lobby.set(entry.id, entry);
      rt.notifySession(session.id, 'lobby.changed');
      return { state, entry: lobbyEntryView(world, entry), session: view() };
    },

    leaveLobby({ entryId }, ctx) {
      const viewer = viewerOf(ctx);
      const e = ctx.world.lobby.get(String(entryId));
      if (!e || e.accountId !== viewer.id) throw refusal('NOT_FOUND', 'Không có chỗ chờ này');
      if (e.status === 'WAITING' || e.status === 'ADMITTED') {
        e.status = 'LEFT';
        e.leftAt = ctx.now;
        rt.notifySession(e.sessionId, 'lobby.changed');
      }
      return true;
    },

    leaveClassSession({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      const { world } = ctx;
      recordReport(world, { at: ctx.now, sessionId: c.session.id, accountId: c.viewer.id, kind: 'leave', fields: {} });
      const stay = world.inRoom(c.session.id, c.viewer.id);
      if (!stay) return true;
      const before = teacherIn(world, c.session);
      endStay(stay, ctx.now, 'LEFT');
      if (c.session.hands.delete(c.viewer.id)) rt.handsChanged(c.session.id);
      rosterChanged(world, c.session, before);
      return true;
    },

    reportClassView({ sessionId, view }, ctx) {
      const c = inClass(ctx, sessionId);
      recordReport(ctx.world, { at: ctx.now, sessionId: c.session.id, accountId: c.viewer.id, kind: 'classView', fields: { view } });
      const stay = ctx.world.inRoom(c.session.id, c.viewer.id);
      if (stay) stay.view = view as Participant['view'];
      return true;
    },

    networkProbe(_args, ctx) {
      const viewer = viewerOf(ctx);
      return issueRoomToken(ctx, viewer, `probe-${randomId(6)}`, viewer.id);
    },

    reportFocusState({ input }, ctx) {
      const i = input as { sessionId: string; state?: string | null; event?: string | null; reason?: string | null; occurredAt?: string | null };
      const c = inClass(ctx, i.sessionId);
      studentOnly(c);
      if (!i.state && !i.event) throw refusal('BAD_REQUEST', 'Cần state hoặc event');
      ctx.world.focusReports.push({
        at: ctx.now,
        accountId: c.viewer.id,
        sessionId: c.session.id,
        state: i.state ?? null,
        event: i.event ?? null,
        reason: i.reason ?? null,
        occurredAt: i.occurredAt ?? null,
      });
      rt.notifySession(c.session.id, 'focus.status.changed');
      return true;
    },

    // ---- staff ----

    lobby({ sessionId }, ctx) {
      const c = staffOnly(ctx, sessionId);
      return ctx.world
        .lobbyOf(c.session.id)
        .filter((e) => e.status === 'WAITING' || e.status === 'ADMITTED')
        .map((e) => lobbyEntryView(ctx.world, e));
    },

    classRoster({ sessionId }, ctx) {
      const c = staffOnly(ctx, sessionId);
      const { world } = ctx;
      const s = c.session;
      const lobby = world.lobbyOf(s.id);
      const items = c.subject.studentIds.map((id) => {
        const here = world.inRoom(s.id, id);
        const last = world.lastStay(s.id, id);
        const waiting = lobby.find((e) => e.accountId === id && (e.status === 'WAITING' || e.status === 'ADMITTED'));
        const state = here
          ? 'IN_ROOM'
          : waiting
            ? 'WAITING'
            : last
              ? last.leftReason === 'DROPPED' && last.view === 'WORKSPACE'
                ? 'OFFLINE_WORKING'
                : 'LEFT'
              : 'NOT_JOINED';
        return {
          account: personView(world, id),
          state,
          joinedAt: isoOrNull(last?.joinedAt),
          leftAt: here ? null : isoOrNull(last?.leftAt),
          deviceLabel: (here ?? waiting ?? last)?.deviceLabel ?? null,
          connecting: false,
          lobbyEntryId: waiting?.id ?? null,
        };
      });
      const count = (...states: string[]) => items.filter((i) => states.includes(i.state)).length;
      return {
        items,
        counts: { inRoom: count('IN_ROOM'), notJoined: count('NOT_JOINED'), left: count('LEFT', 'OFFLINE_WORKING'), waiting: count('WAITING'), total: items.length },
      };
    },

    admitFromLobby({ sessionId, entryIds }, ctx) {
      const c = staffOnly(ctx, sessionId);
      const { world, now } = ctx;
      const admitted = admitEntries(ports, world, c.session, entryIds as string[], now);
      return { admittedEntryIds: admitted, waiting: world.lobbyOf(c.session.id).filter((e) => e.status === 'WAITING').length };
    },

    endClassSession({ sessionId }, ctx) {
      const c = staffOnly(ctx, sessionId);
      endSession(ports, ctx.world, c.session, ctx.now, 'TEACHER');
      return sessionView(ctx, c);
    },
  };
}

/** Ends a class: every stay and waiting entry closes, boards close, the watchers hear of it. */
export function endSession(ports: Ports, world: World, s: ClassSession, now: number, reason: 'TEACHER' | 'AUTO' | 'NEXT_SESSION' = 'TEACHER'): void {
  if (s.status === 'ENDED') return;
  s.status = 'ENDED';
  s.endedAt = now;
  s.endedReason = reason;
  for (const p of world.participants) if (p.sessionId === s.id && p.leftAt === null) endStay(p, now, 'ENDED');
  for (const e of world.lobbyOf(s.id)) {
    if (e.status === 'WAITING' || e.status === 'ADMITTED') e.status = 'EXPIRED';
  }
  s.hands.clear();
  s.activeTurn = null;
  for (const b of world.boards.values()) {
    if (b.sessionId !== s.id || b.closed) continue;
    world.boardClosedAt.set(b.id, now);
    if (ports.collab) ports.collab.closeBoard(b);
    else b.closed = true;
  }
  ports.rt.sessionEnded(s.id, reason);
  // A join link's sign-in lives only as long as its lesson.
  for (const r of [...world.tokens.values()]) {
    if (r.scopeSessionId === s.id && !r.revoked) revokeSession(ports, world, r.token, 'SESSION_ENDED');
  }
}

/** Admits waiting entries; only the device that asked hears of it. */
export function admitEntries(ports: Ports, world: World, s: ClassSession, entryIds: readonly string[], now: number): string[] {
  const admitted: string[] = [];
  for (const id of entryIds) {
    const e = world.lobby.get(id);
    if (!e || e.sessionId !== s.id || e.status !== 'WAITING') continue;
    e.status = 'ADMITTED';
    e.admittedAt = now;
    admitted.push(e.id);
    // The sign-in that asked; failing that (signed in again since), the same device.
    const heard = e.token ? ports.rt.admitted(s.id, { token: e.token }, e.id).delivered : 0;
    if (heard === 0 && e.deviceKey) ports.rt.admitted(s.id, { device: e.deviceKey }, e.id);
  }
  if (admitted.length > 0) ports.rt.notifySession(s.id, 'lobby.changed');
  return admitted;
}
