// The session's one screen-share slot as the school runs it: a student takes
// it when the teacher allows it (refused while someone else holds it), the
// teacher takes it over, stages it on the class board, stops it or turns
// sharing off. Every change raises the slot's own version and goes out as
// `screenshare.changed`; a take-over is a pair, STOPPED (n) then STARTED
// (n + 1). The media server grants a student the right to publish a screen a
// moment after the slot is theirs, and takes it back when it ends.
//
// Control routes under /__test/room/<session>/:
//   share-allow {allowed}               students may share (off stops a student's share)
//   share-take {as?, plain?, only?}     a teacher takes the slot (only: "started" drops the STOPPED)
//   share-stage {on}                    the stage shows the slot's share (a SetStageSource op)
//   share-stop {reason?}                the teacher ends the share (STOPPED_BY_TEACHER or ENDED)
//   share-slot                          the slot and its version

import type { RtHub } from '../rt/hub';
import { newBoard } from '../collab/board-state';
import type { ClassSession, World } from '../world';
import { randomId } from '../world';
import { iso, isStaffRole, type Ports, type Root } from './common';
import { inClass, studentOnly } from './common';
import { refusal, type GqlContext } from './endpoint';
import { badRequest, teacherOf, type SettingsContext } from './class-settings';
import { commit, handleClassBoard } from './class-board-actions';
import { personView, sessionView } from './views';

export type ShareRole = 'MAIN_TEACHER' | 'ASSISTANT' | 'STUDENT';

export interface ShareRecord {
  shareId: string;
  sharerId: string;
  role: ShareRole;
  startedAt: number;
  /** A staff share not tied to the board. */
  plain: boolean;
}

interface SlotState {
  slot: ShareRecord | null;
  version: number;
  allowed: boolean;
}

export type StopReason = 'STOPPED_BY_SELF' | 'STOPPED_BY_TEACHER' | 'TAKEN_OVER' | 'PERMISSION_OFF' | 'ENDED';

/** The media server gives (or takes back) a student's right to publish a screen. */
export type ScreenGrant = (world: World, accountId: string, on: boolean) => void;

/** How long the media server takes to grant the right after the slot is the student's. */
export const SCREEN_GRANT_DELAY_MS = 300;

const slots = new WeakMap<ClassSession, SlotState>();
const grants = new WeakMap<RtHub, ScreenGrant>();

export function slotOf(s: ClassSession): SlotState {
  let st = slots.get(s);
  if (!st) slots.set(s, (st = { slot: null, version: 0, allowed: false }));
  return st;
}

/** The server wires its media control here, once per realtime hub. */
export function setScreenGrant(rt: RtHub, grant: ScreenGrant): void {
  grants.set(rt, grant);
}

function grant(rt: RtHub, world: World, accountId: string, on: boolean): void {
  const g = grants.get(rt);
  if (!g) return;
  if (!on) return g(world, accountId, false);
  setTimeout(() => g(world, accountId, true), SCREEN_GRANT_DELAY_MS);
}

/** The session fields the slot fills. */
export function shareFields(world: World, s: ClassSession) {
  const st = slotOf(s);
  return {
    allowStudentScreenshare: st.allowed,
    screenShare: st.slot
      ? {
          shareId: st.slot.shareId,
          person: personView(world, st.slot.sharerId),
          role: st.slot.role,
          startedAt: iso(st.slot.startedAt),
        }
      : null,
    shareVersion: st.version,
  };
}

function changed(rt: RtHub, s: ClassSession, r: ShareRecord, state: 'STARTED' | 'STOPPED', version: number, reason?: StopReason): void {
  rt.notifySession(s.id, 'screenshare.changed', {
    share_id: r.shareId,
    sharer_account_id: r.sharerId,
    state,
    ...(reason ? { reason } : {}),
    share_version: version,
  });
}

interface Ctx {
  world: World;
  rt: RtHub;
  now: number;
  settings?: SettingsContext;
}

/** Ends the slot's share; the stage goes back to the class board if it showed it. */
export function endShare(c: Ctx, s: ClassSession, reason: StopReason, silent = false): ShareRecord | null {
  const st = slotOf(s);
  const r = st.slot;
  if (!r) return null;
  st.slot = null;
  st.version += 1;
  if (!silent) changed(c.rt, s, r, 'STOPPED', st.version, reason);
  if (r.role === 'STUDENT') grant(c.rt, c.world, r.sharerId, false);
  unstage(c, s, r);
  return r;
}

function unstage(c: Ctx, s: ClassSession, r: ShareRecord): void {
  const board = c.world.boards.get(s.classBoardId);
  if (!c.settings || !board || board.stage?.shareId !== r.shareId) return;
  handleClassBoard(c.settings, s, 'view', { source: '' });
}

function start(c: Ctx, s: ClassSession, sharerId: string, role: ShareRole, plain: boolean): ShareRecord {
  const st = slotOf(s);
  const r: ShareRecord = { shareId: `share-${randomId(8)}`, sharerId, role, startedAt: c.now, plain };
  st.slot = r;
  st.version += 1;
  changed(c.rt, s, r, 'STARTED', st.version);
  if (role === 'STUDENT') grant(c.rt, c.world, sharerId, true);
  return r;
}

export function screenShareRoot(ports: Ports): Root {
  const { rt } = ports;
  const ctxOf = (ctx: GqlContext): Ctx => ({ world: ctx.world, rt, now: ctx.now, settings: { ...ports, world: ctx.world, now: ctx.now } });
  return {
    startScreenShare({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      studentOnly(c);
      const s = c.session;
      if (s.status === 'ENDED') throw refusal('FORBIDDEN', 'Buổi học đã kết thúc', { reason: 'SESSION_ENDED' });
      if (!ctx.world.inRoom(s.id, c.viewer.id)) throw refusal('FORBIDDEN', 'Bạn chưa vào lớp', { reason: 'NOT_IN_ROOM' });
      const st = slotOf(s);
      if (!st.allowed) throw refusal('SHARE_NOT_ALLOWED', 'Giáo viên chưa cho chia sẻ màn hình');
      const held = st.slot;
      if (held && held.sharerId !== c.viewer.id) {
        const a = ctx.world.accounts.get(held.sharerId);
        throw refusal('SHARE_BUSY', 'Đang có người chia sẻ', {
          sharerName: a?.displayName ?? '',
          sharerGivenName: a?.givenName ?? '',
          sharerIsStudent: held.role === 'STUDENT',
        });
      }
      // Asking again while the slot is already theirs answers the same share.
      if (!held) start(ctxOf(ctx), s, c.viewer.id, 'STUDENT', false);
      return sessionView(ctx, c);
    },
    stopScreenShare({ sessionId, shareId }, ctx) {
      const c = inClass(ctx, sessionId);
      const s = c.session;
      const st = slotOf(s);
      if (!st.slot || st.slot.shareId !== String(shareId)) throw refusal('SHARE_STALE', 'Màn chia sẻ này đã dừng');
      if (st.slot.sharerId !== c.viewer.id && !c.staff) throw refusal('FORBIDDEN', 'Không phải màn chia sẻ của bạn');
      endShare(ctxOf(ctx), s, st.slot.sharerId === c.viewer.id ? 'STOPPED_BY_SELF' : 'STOPPED_BY_TEACHER');
      return sessionView(ctx, c);
    },
  };
}

const STOP_REASONS = new Set<StopReason>(['STOPPED_BY_TEACHER', 'ENDED']);

/** The teacher's side of the slot; undefined when `action` is none of its routes. */
export function handleScreenShare(c: SettingsContext, s: ClassSession, action: string | undefined, method: string, body: Record<string, unknown>): Record<string, unknown> | undefined {
  const ctx: Ctx = { world: c.world, rt: c.rt, now: c.now, settings: c };
  const view = () => {
    const st = slotOf(s);
    return { slot: st.slot, shareVersion: st.version, allowed: st.allowed };
  };
  if (action === 'share-slot') return view();
  if (!action?.startsWith('share-') || method !== 'POST') return undefined;
  switch (action) {
    case 'share-allow': {
      teacherOf(c.world, s, body);
      if (typeof body.allowed !== 'boolean') throw badRequest('allowed must be true or false');
      const st = slotOf(s);
      st.allowed = body.allowed;
      if (!st.allowed && st.slot?.role === 'STUDENT') endShare(ctx, s, 'PERMISSION_OFF');
      c.rt.notifySession(s.id, 'session.settings.changed');
      return view();
    }
    case 'share-take': {
      const who = teacherOf(c.world, s, body);
      const plain = body.plain === true;
      const only = body.only;
      if (only !== undefined && only !== 'started') throw badRequest('only must be "started"');
      if (slotOf(s).slot) endShare(ctx, s, 'TAKEN_OVER', only === 'started');
      start(ctx, s, who.id, isStaffRole(who.role) && who.role === 'ASSISTANT' ? 'ASSISTANT' : 'MAIN_TEACHER', plain);
      return view();
    }
    case 'share-stage': {
      const who = teacherOf(c.world, s, body);
      if (typeof body.on !== 'boolean') throw badRequest('on must be true or false');
      const r = slotOf(s).slot;
      if (body.on) {
        if (!r) throw badRequest('no share to stage');
        stage(c, s, r, who.id);
      } else {
        handleClassBoard(c, s, 'view', { source: '', as: who.id });
      }
      return view();
    }
    case 'share-stop': {
      teacherOf(c.world, s, body);
      const reason = (body.reason ?? 'STOPPED_BY_TEACHER') as StopReason;
      if (!STOP_REASONS.has(reason)) throw badRequest('reason must be STOPPED_BY_TEACHER or ENDED');
      if (!endShare(ctx, s, reason)) throw badRequest('no share to stop');
      return view();
    }
  }
  throw badRequest(`no such share action ${action}`);
}

/** The share on the stage: a screen board of its own, named in a SetStageSource op. */
function stage(c: SettingsContext, s: ClassSession, r: ShareRecord, by: string): void {
  const board = c.world.boards.get(s.classBoardId);
  if (!board) throw badRequest('this class has no board to stage on');
  const id = `brd-man-hinh-${r.shareId}`;
  if (!c.world.boards.has(id)) c.world.boards.set(id, newBoard({ id, kind: 'SCREEN', sessionId: s.id, parentBoardId: board.id, pages: [`${id}-p1`] }));
  const who = c.world.accounts.get(by)!;
  commit(c, board, who, { case: 'setStageSource', value: { source: { case: 'shareId', value: r.shareId }, screenBoardId: id, shareUid: r.sharerId } });
  c.rt.notifySession(s.id, 'session.changed', { parts: ['board'] });
}
