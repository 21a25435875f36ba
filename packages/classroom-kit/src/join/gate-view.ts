// What the join panel says for a state: pure, so every text is tested
// without rendering. Days and times are the school's.

import { SCHOOL_TZ, clock, sameSchoolDay, viWeekday } from '../logic/time';
import { clipTitle } from '../logic/clip-text';
import { minutesUntil, type JoinState, type JoinTarget } from './model';
import { JOIN_FAILURE_TEXTS, JOIN_TEXTS, fillJoinText, type FailureText } from './texts';
import { onFirstUse } from '../logic/on-first-use';

/** Opening times at most this far away are counted down in minutes. */
export const EARLY_COUNTDOWN_MAX_MIN = 120;

const dayMonthFmt = onFirstUse(() => new Intl.DateTimeFormat('en-GB', { timeZone: SCHOOL_TZ, day: '2-digit', month: '2-digit' }));

/** "Thứ Ba 10/03": the weekday, then day and month as two digits each. */
export function schoolDayText(ms: number): string {
  const parts = dayMonthFmt().formatToParts(ms);
  const day = parts.find((p) => p.type === 'day')?.value ?? '';
  const month = parts.find((p) => p.type === 'month')?.value ?? '';
  return `${viWeekday(ms)} ${day}/${month}`;
}

export interface GateHeading {
  title: string;
  /** The lesson's own title, under the heading. */
  lesson: string | null;
  /** Day and times of the lesson. */
  when: string | null;
}

function targetOf(state: JoinState): JoinTarget | null {
  return state.kind === 'appOpened' ? null : state.target;
}

export function gateHeading(state: JoinState): GateHeading {
  const target = targetOf(state);
  if (state.kind === 'failure' && (state.failure === 'LINK_INVALID' || !target)) {
    return { title: JOIN_TEXTS.cannotOpen, lesson: null, when: null };
  }
  if (!target) return { title: JOIN_TEXTS.title, lesson: null, when: null };
  const title = fillJoinText(JOIN_TEXTS.subjectClass, { subject: clipTitle(target.subjectName), className: clipTitle(target.className) });
  const start = Date.parse(target.startsAt);
  const end = Date.parse(target.endsAt);
  let when: string | null = null;
  if (Number.isFinite(start) && Number.isFinite(end)) {
    const pattern = sameSchoolDay(start, end) ? JOIN_TEXTS.when : JOIN_TEXTS.whenNextDay;
    when = fillJoinText(pattern, { day: schoolDayText(start), from: clock(start), to: clock(end) });
  }
  const lesson = clipTitle(target.title);
  return { title, lesson: lesson === '' ? null : lesson, when };
}

/** The notice of a link that is not open yet: a countdown when it opens soon, else the day. */
export function notYetText(validFrom: string | null, target: JoinTarget | null, now: number): FailureText {
  const raw = validFrom ?? target?.opensAt ?? null;
  const at = raw === null ? NaN : Date.parse(raw);
  if (!Number.isFinite(at)) return { kind: 'info', title: JOIN_TEXTS.opensAgain, text: null };
  const minutes = minutesUntil(at, now);
  if (minutes <= EARLY_COUNTDOWN_MAX_MIN) {
    return {
      kind: 'info',
      title: fillJoinText(JOIN_TEXTS.opensAt, { time: clock(at) }),
      text: fillJoinText(JOIN_TEXTS.opensAtSoonText, { count: Math.max(1, minutes) }),
    };
  }
  return {
    kind: 'info',
    title: fillJoinText(JOIN_TEXTS.opensAtDay, { time: clock(at), day: schoolDayText(at) }),
    text: JOIN_TEXTS.opensAgain,
  };
}

/** The notice of a failure or a signed-out state; null for the others. */
export function gateNotice(state: JoinState, now: number): FailureText | null {
  if (state.kind === 'failure') {
    return state.failure === 'LINK_NOT_YET_VALID'
      ? notYetText(state.validFrom, state.target, now)
      : JOIN_FAILURE_TEXTS[state.failure];
  }
  if (state.kind === 'signedOut') {
    if (state.reason === 'SESSION_CANCELLED') return { kind: 'info', title: JOIN_TEXTS.cancelled, text: JOIN_TEXTS.cancelledText };
    const at = state.endedAt === null ? NaN : Date.parse(state.endedAt);
    const text = Number.isFinite(at) ? fillJoinText(JOIN_TEXTS.endedText, { time: clock(at) }) : JOIN_TEXTS.endedTextNoTime;
    return { kind: 'info', title: JOIN_TEXTS.ended, text };
  }
  return null;
}
