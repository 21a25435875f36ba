// The teacher's quick activities in a class of the test school: the shared
// countdown, the random pick and quick checks, set by tests through
// /__test/room/<session>/timer, /pick and /quick-check, read back in the
// session's activities, and answered by students with answerQuickCheck.

import type { ClassSession, World } from '../world';
import { randomId } from '../world';
import { HttpError, optNum, optStr, str } from '../http-util';
import type { RtHub } from '../rt/hub';
import { inClass, iso, studentOnly, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';

export const QC_KINDS = ['EMOJI3', 'CONFIDENCE5', 'NUMBER', 'LETTER'] as const;
/** A kind a newer school may send, which this build's clients do not know (served only with `lax`). */
export const QC_NEWER_KIND = 'SLIDER';
/** Count updates to the class are sent at most this often (real time). */
export const QC_PUSH_GAP_MS = 250;
const ADD_S = 60;

interface Timer {
  id: string;
  state: 'RUNNING' | 'STOPPED';
  endsAt: number;
  durationS: number;
  extraS: number;
  label: string;
  pos: { x: number; y: number } | null;
}

interface PickState {
  id: string;
  accountId: string;
  displayName: string;
  round: number;
  dismissed: boolean;
  pickedInRound: number;
  presentTotal: number;
}

interface QuickCheck {
  id: string;
  kind: string;
  question: string;
  ended: boolean;
  shared: boolean;
  optionCount: number;
  /** Per student, the value chosen (1-based). */
  answers: Map<string, number>;
}

interface Live {
  timer: Timer | null;
  pick: PickState | null;
  qc: QuickCheck | null;
  round: number;
  pickedInRound: number;
  /** Real-time pacing of count pushes. */
  lastPush: number;
  pushTimer: ReturnType<typeof setTimeout> | null;
}

const bySession = new WeakMap<World, Map<string, Live>>();

function liveOf(world: World, sessionId: string): Live {
  let m = bySession.get(world);
  if (!m) bySession.set(world, (m = new Map()));
  let l = m.get(sessionId);
  if (!l) m.set(sessionId, (l = { timer: null, pick: null, qc: null, round: 1, pickedInRound: 0, lastPush: -Infinity, pushTimer: null }));
  return l;
}

function optionsOf(q: Pick<QuickCheck, 'kind' | 'optionCount'>): number {
  if (q.kind === 'EMOJI3') return 3;
  if (q.kind === 'CONFIDENCE5') return 5;
  return q.optionCount;
}

function countsOf(q: QuickCheck): number[] {
  const counts = Array.from({ length: optionsOf(q) }, () => 0);
  for (const v of q.answers.values()) if (v >= 1 && v <= counts.length) counts[v - 1]! += 1;
  return counts;
}

function timerView(t: Timer, now: number) {
  const state = t.state === 'RUNNING' && t.endsAt <= now ? 'DONE' : t.state;
  return { id: t.id, state, endsAt: iso(t.endsAt), durationS: t.durationS, extraS: t.extraS, label: t.label, pos: t.pos };
}

function qcView(q: QuickCheck, world: World, s: ClassSession, viewerId: string) {
  return {
    id: q.id,
    kind: q.kind,
    question: q.question,
    ended: q.ended,
    counts: countsOf(q),
    answered: q.answers.size,
    total: world.studentsOf(s.id).size,
    myValue: q.answers.get(viewerId) ?? 0,
    shared: q.shared,
    optionCount: q.kind === 'NUMBER' || q.kind === 'LETTER' ? q.optionCount : optionsOf(q),
  };
}

/** The timer, pick and quick check of the session's activities, as this viewer reads them. */
export function quickActivitiesView(world: World, s: ClassSession, viewerId: string, now: number) {
  const l = liveOf(world, s.id);
  return {
    timer: l.timer ? timerView(l.timer, now) : null,
    pick: l.pick ? { ...l.pick } : null,
    quickCheck: l.qc ? qcView(l.qc, world, s, viewerId) : null,
  };
}

function findCheck(world: World, id: string): { s: ClassSession; q: QuickCheck } | null {
  for (const [sid, l] of bySession.get(world) ?? []) {
    const s = world.sessions.get(sid);
    if (s && l.qc?.id === id) return { s, q: l.qc };
  }
  return null;
}

function qcNotice(q: QuickCheck) {
  return { quick_check_id: q.id, state: q.ended ? 'ENDED' : 'OPEN', counts: countsOf(q), shared: q.shared };
}

/** The live counts to the class, at most four times a second; the last change always goes out. */
function pushCounts(rt: RtHub, world: World, s: ClassSession, clockNow: () => number = () => performance.now()): void {
  const l = liveOf(world, s.id);
  if (l.pushTimer) return;
  const send = () => {
    l.pushTimer = null;
    l.lastPush = clockNow();
    if (l.qc && liveOf(world, s.id) === l) rt.notifySession(s.id, 'activity.quickcheck.changed', qcNotice(l.qc));
  };
  const wait = l.lastPush + QC_PUSH_GAP_MS - clockNow();
  if (wait <= 0) send();
  else {
    l.pushTimer = setTimeout(send, wait);
    l.pushTimer.unref?.();
  }
}

export function quickActivitiesRoot(rt: RtHub): Root {
  return {
    answerQuickCheck({ quickCheckId, value }, ctx: GqlContext) {
      const found = findCheck(ctx.world, String(quickCheckId));
      if (!found) throw refusal('NOT_FOUND', 'Không có câu hỏi nhanh này');
      const c = inClass(ctx, found.s.id);
      studentOnly(c);
      if (!ctx.world.inRoom(found.s.id, c.viewer.id)) throw refusal('FORBIDDEN', 'Bạn chưa vào lớp', { reason: 'NOT_IN_ROOM' });
      const { q, s } = found;
      if (q.ended) throw refusal('BAD_REQUEST', 'Hỏi nhanh đã kết thúc', { reason: 'QUICK_CHECK_ENDED' });
      const v = Number(value);
      if (!Number.isInteger(v) || v < 1 || v > optionsOf(q)) throw refusal('BAD_REQUEST', `Lựa chọn phải từ 1 đến ${optionsOf(q)}`, { reason: 'BAD_VALUE' });
      q.answers.set(c.viewer.id, v);
      pushCounts(rt, ctx.world, s);
      return qcView(q, ctx.world, s, c.viewer.id);
    },
  };
}

function unitPos(v: unknown): { x: number; y: number } | null {
  if (v === null || v === undefined) return null;
  const p = v as { x?: unknown; y?: unknown };
  const ok = (n: unknown) => typeof n === 'number' && Number.isInteger(n) && n >= 0 && n <= 1;
  if (typeof v !== 'object' || !ok(p.x) || !ok(p.y)) throw new HttpError(400, 'pos must be {x, y}, each 0 or 1 (whole numbers on the wire)', 'BAD_REQUEST', 'BAD_POS');
  return { x: p.x as number, y: p.y as number };
}

const conflict = (message: string, reason: string) => new HttpError(409, message, 'BAD_REQUEST', reason);

export interface QuickControl {
  world: World;
  rt: RtHub;
  now: number;
}

/**
 * POST /__test/room/<session>/timer {action: start|add|stop|move|clear, durationS?, label?, pos?},
 * /pick {accountId} or {dismiss: true}, /quick-check {action: open|answer|share|end|clear, …}.
 */
export function controlQuickActivities(c: QuickControl, s: ClassSession, action: 'timer' | 'pick' | 'quick-check', body: Record<string, unknown>): unknown {
  const { world, rt, now } = c;
  const l = liveOf(world, s.id);
  if (s.status === 'ENDED') throw conflict('the session has ended', 'SESSION_ENDED');
  if (action === 'timer') {
    const what = optStr(body.action, 'action') ?? 'start';
    const t = l.timer;
    const running = !!t && t.state === 'RUNNING' && t.endsAt > now;
    switch (what) {
      case 'start': {
        const durationS = optNum(body.durationS, 'durationS') ?? 60;
        if (!Number.isInteger(durationS) || durationS < 1 || durationS > 3_600) throw new HttpError(400, 'durationS must be a whole number of seconds from 1 to 3600', 'BAD_REQUEST', 'BAD_DURATION');
        const label = optStr(body.label, 'label') ?? '';
        if (label.length > 80) throw new HttpError(400, 'label is at most 80 characters', 'BAD_REQUEST', 'LABEL_TOO_LONG');
        l.timer = { id: `tm-${randomId(8)}`, state: 'RUNNING', endsAt: now + durationS * 1000, durationS, extraS: 0, label, pos: unitPos(body.pos) };
        break;
      }
      case 'add':
        if (!running) throw conflict('no timer is running', 'TIMER_NOT_RUNNING');
        t!.extraS += ADD_S;
        t!.endsAt += ADD_S * 1000;
        break;
      case 'stop':
        if (!running) throw conflict('no timer is running', 'TIMER_NOT_RUNNING');
        t!.state = 'STOPPED';
        break;
      case 'move':
        if (!t) throw conflict('there is no timer', 'NO_TIMER');
        t.pos = unitPos(body.pos);
        break;
      case 'clear':
        l.timer = null;
        break;
      default:
        throw new HttpError(400, 'action must be start, add, stop, move or clear', 'BAD_REQUEST', 'BAD_ACTION');
    }
    const v = l.timer ? timerView(l.timer, now) : null;
    rt.notifySession(s.id, 'activity.timer.changed', v ? { timer_id: v.id, state: v.state, label: v.label, ends_at_ms: Date.parse(v.endsAt), server_now_ms: now } : { state: 'CLEARED', server_now_ms: now });
    return { timer: v, serverNow: iso(now) };
  }
  if (action === 'pick') {
    if (body.dismiss === true) {
      if (!l.pick) throw conflict('there is no pick', 'NO_PICK');
      l.pick.dismissed = true;
    } else {
      const accountId = str(body.accountId, 'accountId');
      if (!world.studentsOf(s.id).has(accountId)) throw new HttpError(400, `${accountId} is not a student of the class`, 'BAD_REQUEST', 'NOT_A_STUDENT');
      if (!world.inRoom(s.id, accountId)) throw conflict(`${accountId} is not in the class`, 'NOT_IN_ROOM');
      const present = [...world.studentsOf(s.id)].filter((id) => world.inRoom(s.id, id)).length;
      if (l.pickedInRound >= present) {
        l.round += 1;
        l.pickedInRound = 0;
      }
      l.pickedInRound += 1;
      const a = world.accounts.get(accountId)!;
      l.pick = { id: `pk-${randomId(8)}`, accountId, displayName: a.displayName, round: l.round, dismissed: false, pickedInRound: l.pickedInRound, presentTotal: present };
    }
    rt.notifySession(s.id, 'activity.pick.changed', { pick_id: l.pick.id, account_id: l.pick.accountId, display_name: l.pick.displayName, state: l.pick.dismissed ? 'DISMISSED' : 'PICKED' });
    return { pick: { ...l.pick } };
  }
  const what = optStr(body.action, 'action') ?? 'open';
  const q = l.qc;
  switch (what) {
    case 'open': {
      if (q && !q.ended) throw conflict('a quick check is already open', 'QUICK_CHECK_OPEN');
      const lax = body.lax === true;
      const kind = str(body.kind, 'kind');
      const known = (QC_KINDS as readonly string[]).includes(kind);
      if (!known && !(lax && kind === QC_NEWER_KIND)) throw new HttpError(400, `kind must be one of ${QC_KINDS.join(', ')}`, 'BAD_REQUEST', 'BAD_KIND');
      const question = optStr(body.question, 'question') ?? '';
      if (question.length > 120) throw new HttpError(400, 'question is at most 120 characters', 'BAD_REQUEST', 'QUESTION_TOO_LONG');
      const optionCount = optNum(body.optionCount, 'optionCount') ?? (kind === 'NUMBER' || kind === 'LETTER' ? 4 : 0);
      const counted = kind === 'NUMBER' || kind === 'LETTER' || !known;
      if (counted && !lax && (!Number.isInteger(optionCount) || optionCount < 2 || optionCount > 8)) throw new HttpError(400, 'optionCount must be 2 to 8', 'BAD_REQUEST', 'BAD_OPTION_COUNT');
      l.qc = { id: `qc-${randomId(8)}`, kind, question, ended: false, shared: body.shared === true, optionCount, answers: new Map() };
      break;
    }
    case 'answer': {
      // A classmate's choice, as their device would send it.
      if (!q || q.ended) throw conflict('no quick check is open', 'NO_OPEN_QUICK_CHECK');
      const accountId = str(body.accountId, 'accountId');
      if (!world.studentsOf(s.id).has(accountId)) throw new HttpError(400, `${accountId} is not a student of the class`, 'BAD_REQUEST', 'NOT_A_STUDENT');
      const v = optNum(body.value, 'value') ?? 1;
      if (!Number.isInteger(v) || v < 1 || v > optionsOf(q)) throw new HttpError(400, `value must be 1 to ${optionsOf(q)}`, 'BAD_REQUEST', 'BAD_VALUE');
      q.answers.set(accountId, v);
      pushCounts(rt, world, s);
      return qcView(q, world, s, accountId);
    }
    case 'share':
      if (!q) throw conflict('there is no quick check', 'NO_QUICK_CHECK');
      q.shared = body.shared !== false;
      break;
    case 'end':
      if (!q || q.ended) throw conflict('no quick check is open', 'NO_OPEN_QUICK_CHECK');
      q.ended = true;
      break;
    case 'clear':
      l.qc = null;
      rt.notifySession(s.id, 'activity.quickcheck.changed', {});
      return { quickCheck: null };
    default:
      throw new HttpError(400, 'action must be open, answer, share, end or clear', 'BAD_REQUEST', 'BAD_ACTION');
  }
  const cur = l.qc!;
  // A state change: no counts, so every device reads the check again.
  rt.notifySession(s.id, 'activity.quickcheck.changed', { quick_check_id: cur.id, state: cur.ended ? 'ENDED' : 'OPEN' });
  return { quickCheck: qcView(cur, world, s, '') };
}
