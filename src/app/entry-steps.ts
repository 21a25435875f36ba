// One entry attempt read as a `Step`: the join answer, the lobby answer and
// any thrown failure, in the order the server's answers are read.

import { clock } from '@moravine/classroom-kit/logic/time';
import type { ClassroomJoinLobbyMutation, ClassroomJoinSessionMutation } from '../api';
import { errorReason, failureOf } from '../lib/errors';
import type { LobbyTicket, RoomBlock } from './lobby/store';
import type { RoomJoin } from './room';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';

export interface Names {
  subjectName: string;
  className: string;
}

export interface Banner {
  kind: 'info';
  title: string;
  text?: string;
}

export type Step =
  | { step: 'room'; join: RoomJoin; rejoinToken: string | null }
  | { step: 'lobby'; ticket: LobbyTicket }
  | { step: 'ask'; deviceLabel: string }
  | { step: 'blocked'; block: RoomBlock }
  | { step: 'flash'; banner: Banner }
  | { step: 'lobbyNeeded' }
  | { step: 'deviceRequired' }
  | { step: 'error'; failure: 'network' | 'server' };

/** The subject and class as the banners name them: "Toán · 3A". */
export function lessonName(n: Names): string {
  const subject = clipTitle(n.subjectName);
  const cls = clipTitle(n.className);
  return cls ? `${subject} · ${cls}` : subject;
}

const clockOf = (at: string | null | undefined): string => {
  if (!at) return '';
  const ms = Date.parse(at);
  return Number.isFinite(ms) ? clock(ms) : '';
};

export const notYetBanner = (n: Names, opensAt: string | null | undefined): Banner => ({
  kind: 'info',
  title: `${lessonName(n)} chưa tới giờ học — mở lúc ${clockOf(opensAt)}`,
});
export const endedBanner = (n: Names): Banner => ({ kind: 'info', title: `Buổi ${lessonName(n)} hôm nay đã kết thúc` });
export const noLessonBanner = (n: Names): Banner => ({ kind: 'info', title: `Hôm nay môn ${lessonName(n)} không có buổi học` });

export const FORBIDDEN_TEXT = 'Bạn không thuộc lớp này nên chưa vào được. Nếu có nhầm lẫn, hãy hỏi giáo viên.';
export const LINK_INVALID_TEXT = 'Liên kết không đúng hoặc đã hết hạn';

export type JoinAnswer = ClassroomJoinSessionMutation['joinClassSession'] | null | undefined;
export type LobbyAnswer = ClassroomJoinLobbyMutation['joinLobby'] | null | undefined;

/** The join answer; 'lobby' means the lobby request comes next. */
export function stepOfJoin(a: JoinAnswer, lobbyIfNeeded: boolean, names: Names): Step | 'lobby' {
  if (!a) return { step: 'error', failure: 'server' };
  switch (a.outcome) {
    case 'TOKEN':
      if (!a.token || !a.session) return { step: 'error', failure: 'server' };
      return {
        step: 'room',
        rejoinToken: a.rejoinToken ?? null,
        join: {
          connection: { url: a.token.livekitUrl, token: a.token.token },
          session: a.session,
          room: a.roomKind === 'GROUP' && a.groupId ? { kind: 'GROUP', groupId: a.groupId } : { kind: 'MAIN' },
        },
      };
    case 'OTHER_DEVICE_IN_ROOM':
      if (a.canSwitch) return { step: 'ask', deviceLabel: a.otherDeviceLabel ?? '' };
      return lobbyIfNeeded ? 'lobby' : { step: 'lobbyNeeded' };
    case 'NEEDS_LOBBY':
      return lobbyIfNeeded ? 'lobby' : { step: 'lobbyNeeded' };
    case 'ROOM_LOCKED':
    case 'REMOVED':
      return { step: 'blocked', block: a.outcome };
    case 'NOT_OPEN':
      return { step: 'flash', banner: notYetBanner(names, a.opensAt) };
    case 'ENDED':
      return { step: 'flash', banner: endedBanner(names) };
    default:
      return { step: 'error', failure: 'server' };
  }
}

export function stepOfLobby(a: LobbyAnswer, names: Names): Step {
  if (!a) return { step: 'error', failure: 'server' };
  if (a.state === 'ROOM_LOCKED' || a.state === 'REMOVED') return { step: 'blocked', block: a.state };
  if (a.state !== 'OPEN' || !a.entry || !a.session) {
    if (a.state === 'NOT_YET') return { step: 'flash', banner: notYetBanner(names, null) };
    if (a.state === 'ENDED') return { step: 'flash', banner: endedBanner(names) };
    return { step: 'flash', banner: noLessonBanner(names) };
  }
  return { step: 'lobby', ticket: { entry: a.entry, session: a.session } };
}

function serverMessage(e: unknown): string | null {
  const errors = (e as { errors?: readonly { message?: unknown }[] } | null)?.errors;
  const m = Array.isArray(errors) ? errors[0]?.message : null;
  return typeof m === 'string' && m.trim() ? m : null;
}

/** A thrown failure, first match wins. */
export function stepOfFailure(e: unknown): Step {
  const flash = (title: string): Step => ({ step: 'flash', banner: { kind: 'info', title } });
  switch (errorReason(e)) {
    case 'ROOM_FORBIDDEN':
      return flash(FORBIDDEN_TEXT);
    case 'SESSION_FULL':
      return flash(serverMessage(e) ?? 'Lớp đã đủ chỗ — hỏi lại giáo viên');
    case 'LINK_EXPIRED':
      return flash('Buổi học đã kết thúc');
    case 'LINK_REVOKED':
      return flash('Buổi học đã bị huỷ');
    case 'LINK_INVALID':
      return flash(LINK_INVALID_TEXT);
    case 'SCOPE_SESSION_MISMATCH':
      return flash(serverMessage(e) ?? LINK_INVALID_TEXT);
    case 'DEVICE_REQUIRED':
      return { step: 'deviceRequired' };
    default:
      return { step: 'error', failure: failureOf(e) };
  }
}

/** Where each step leads, by the place that asked. */
export type Place = 'check' | 'lobby' | 'blocked' | 'rejoin' | 'group';

export type Effect =
  | 'class'
  | 'switchQuestion'
  | 'stayWaiting'
  | 'fail'
  | 'noticeLost'
  | 'lobby'
  | 'newTicket'
  | 'retryOwnWork'
  | 'locked'
  | 'stillLocked'
  | 'removed'
  | 'removedExpired'
  | 'home'
  | 'noticeEnded'
  | 'deviceRequirement'
  | 'joinError'
  | 'retrySeat'
  | 'retry'
  | 'routerRetries'
  | 'impossible';

const EFFECTS: Record<Step['step'] | 'blockedLocked' | 'blockedRemoved', Record<Place, Effect>> = {
  room: { check: 'class', lobby: 'class', blocked: 'class', rejoin: 'class', group: 'class' },
  ask: { check: 'switchQuestion', lobby: 'stayWaiting', blocked: 'fail', rejoin: 'noticeLost', group: 'routerRetries' },
  lobby: { check: 'lobby', lobby: 'newTicket', blocked: 'lobby', rejoin: 'impossible', group: 'impossible' },
  lobbyNeeded: { check: 'impossible', lobby: 'impossible', blocked: 'impossible', rejoin: 'retryOwnWork', group: 'routerRetries' },
  blockedLocked: { check: 'locked', lobby: 'locked', blocked: 'stillLocked', rejoin: 'locked', group: 'locked' },
  blockedRemoved: { check: 'removed', lobby: 'removed', blocked: 'removedExpired', rejoin: 'removed', group: 'removed' },
  blocked: { check: 'locked', lobby: 'locked', blocked: 'stillLocked', rejoin: 'locked', group: 'locked' },
  flash: { check: 'home', lobby: 'noticeEnded', blocked: 'home', rejoin: 'noticeEnded', group: 'noticeEnded' },
  deviceRequired: { check: 'deviceRequirement', lobby: 'stayWaiting', blocked: 'fail', rejoin: 'retry', group: 'routerRetries' },
  error: { check: 'joinError', lobby: 'retrySeat', blocked: 'fail', rejoin: 'retry', group: 'routerRetries' },
};

export function effectOf(s: Step, place: Place): Effect {
  if (s.step === 'blocked') return EFFECTS[s.block === 'REMOVED' ? 'blockedRemoved' : 'blockedLocked'][place];
  return EFFECTS[s.step][place];
}
