import { describe, expect, it } from 'vitest';
import {
  captureProblemOf,
  isNewerShare,
  isOwnWindow,
  lostSlotFallback,
  lostSlotNotice,
  midName,
  serverEndOf,
  shareSourceOfTrackName,
  ShareEventGate,
  slotCheckOf,
  sourceLabelOf,
  startErrorNotice,
  studentShareButton,
  type ShareEvent,
  type ShareSlot,
} from './model';

const slot = (o: Partial<ShareSlot> = {}): ShareSlot => ({
  shareId: 'sh-b',
  sharerId: 'u-binh',
  sharerName: 'Lê Văn Bình',
  sharerGender: null,
  role: 'STUDENT',
  startedAt: '2026-03-02T08:00:00.000Z',
  version: 3,
  ...o,
});
const teacherSlot = slot({ shareId: 'sh-t', sharerId: 'u-gv', sharerName: 'Trần Thị Lan', role: 'MAIN_TEACHER', sharerGender: 'FEMALE', version: 5 });
const ev = (o: Partial<ShareEvent>): ShareEvent => ({ shareId: 'sh-me', sharerId: 'me', state: 'STARTED', reason: null, version: 2, ...o });

describe('the dock button', () => {
  it.each([
    ['own share, even when not allowed any more', false, slot({ sharerId: 'me' }), false, { shown: true, pressed: true }],
    ['own share still opening', true, null, true, { shown: true, pressed: true }],
    ['not allowed', false, null, false, { shown: false }],
    ['free slot', true, null, false, { shown: true, pressed: false, locked: false }],
    ['a classmate shares', true, slot(), false, { locked: true, reason: { key: 'shareBusyKid', vars: { name: 'Lê Văn Bình' } } }],
    ['a teacher shares', true, teacherSlot, false, { locked: true, reason: { key: 'shareBusyTeacher' } }],
  ])('%s', (_n, allowed, s, mine, want) => {
    expect(studentShareButton(allowed, s, 'me', mine)).toMatchObject(want);
  });
});

describe('capture problems', () => {
  it.each([
    ['NotAllowedError', 'Permission denied', 'cancelled'],
    ['NotAllowedError', 'Permission denied by System', 'blocked'],
    ['SecurityError', 'SYSTEM refused', 'blocked'],
    ['SecurityError', '', 'cancelled'],
    ['AbortError', '', 'cancelled'],
    ['NotFoundError', '', 'cancelled'],
    ['NotReadableError', '', 'blocked'],
    ['NotSupportedError', '', 'unsupported'],
    ['TypeError', '', 'unsupported'],
    ['InvalidStateError', '', 'unsupported'],
    ['OverconstrainedError', '', 'failed'],
  ])('%s "%s" → %s', (name, message, want) => {
    expect(captureProblemOf(Object.assign(new Error(message), { name }))).toBe(want);
  });
  it('a thrown non-error is a failure', () => expect(captureProblemOf('x')).toBe('failed'));
});

describe('the own-window guard', () => {
  it.each([
    ['Moravine Student', 'window', '  Moravine Student — Toán 5A', true],
    ['Moravine Student', 'monitor', 'Moravine Student', false],
    ['Moravine Student', 'window', 'Notes', false],
    [undefined, 'window', 'Moravine Student', false],
  ])('guard %s, %s "%s" → %s', (guard, surface, label, want) => {
    expect(isOwnWindow(guard, surface, label)).toBe(want);
  });
});

describe('start refusals', () => {
  it.each([
    ['busy, a named student', { code: 'SHARE_BUSY', sharerIsStudent: true, sharerGivenName: 'Bình', sharerName: 'Lê Văn Bình' }, null, 'shareBusyKid', { name: 'Bình' }],
    ['busy, a student with only a full name', { code: 'SHARE_BUSY', sharerIsStudent: true, sharerName: 'Lê Văn Bình' }, null, 'shareBusyKid', { name: 'Lê Văn Bình' }],
    ['busy, staff', { code: 'SHARE_BUSY', sharerIsStudent: false }, slot(), 'shareBusyTeacher', undefined],
    ['busy, no details, a student holds the slot', { code: 'SHARE_BUSY' }, slot(), 'shareBusyKid', { name: 'Lê Văn Bình' }],
    ['busy, no details, staff hold the slot', { code: 'SHARE_BUSY' }, teacherSlot, 'shareBusyTeacher', undefined],
    ['busy, nothing known', { code: 'SHARE_BUSY', sharerIsStudent: true }, null, 'shareBusyAny', undefined],
    ['not allowed', { code: 'SHARE_NOT_ALLOWED' }, null, 'shareNotAllowed', undefined],
    ['forbidden', { code: 'FORBIDDEN' }, null, 'shareNotAllowed', undefined],
    ['stale', { code: 'SHARE_STALE' }, null, 'shareStartErr', undefined],
    ['anything else', { code: '' }, null, 'shareStartErr', undefined],
  ])('%s', (_n, e, s, key, vars) => {
    expect(startErrorNotice(e, s)).toEqual({ key, tone: 'warn', ...(vars ? { vars } : {}) });
  });
});

describe('newer shares', () => {
  const mine = { shareId: 'sh-me', startedAt: '2026-03-02T08:00:00.000Z', version: 4 };
  it.each([
    ['by version, newer', mine, { version: 5 }, true],
    ['by version, older', mine, { version: 3, startedAt: '2026-03-02T09:00:00.000Z' }, false],
    ['by start time when a version is missing', { ...mine, version: null }, { version: 9, startedAt: '2026-03-02T07:00:00.000Z' }, false],
    ['the same start time counts as newer', { ...mine, version: null }, { startedAt: mine.startedAt }, true],
    ['nothing to compare', { shareId: 'sh-me', startedAt: null, version: null }, {}, true],
  ])('%s', (_n, m, other, want) => expect(isNewerShare(m, other)).toBe(want));
});

describe('the server ends the student share', () => {
  const mine = { shareId: 'sh-me', startedAt: null, version: 4 };
  it.each([
    ['stopped by the teacher', ev({ state: 'STOPPED', reason: 'STOPPED_BY_TEACHER', version: 5 }), { end: true, notice: { key: 'shareStoppedByTeacher' } }],
    ['permission off', ev({ state: 'STOPPED', reason: 'PERMISSION_OFF', version: 5 }), { end: true, notice: { key: 'shareOffToast' } }],
    ['ended', ev({ state: 'STOPPED', reason: 'ENDED', version: 5 }), { end: true, notice: null, explain: false }],
    ['taken over: the reason comes from the taker', ev({ state: 'STOPPED', reason: 'TAKEN_OVER', version: 5 }), { end: true, notice: null, explain: true }],
    ['a newer share started', ev({ shareId: 'sh-t', sharerId: 'u-gv', version: 6 }), { end: true, explain: true }],
    ['an older share started', ev({ shareId: 'sh-t', sharerId: 'u-gv', version: 3 }), { end: false }],
    ['another share stopped', ev({ shareId: 'sh-x', state: 'STOPPED', reason: 'ENDED', version: 7 }), { end: false }],
  ])('%s', (_n, e, want) => expect(serverEndOf(mine, e)).toMatchObject(want));
});

describe('explaining a lost slot', () => {
  const call = (id: string) => (id === 'u-gv' ? 'Cô Lan' : null);
  it.each([
    ['a STARTED of the taker', ev({ shareId: 'sh-t', sharerId: 'u-gv', version: 6 }), null, { notice: { key: 'shareTakenBy', vars: { name: 'Cô Lan' } } }],
    ['a STARTED of someone unknown', ev({ shareId: 'sh-t', sharerId: 'u-x', version: 6 }), null, { notice: { key: 'shareTaken' } }],
    ['the slot read names the taker', ev({ state: 'STOPPED', reason: 'TAKEN_OVER' }), teacherSlot, { notice: { key: 'shareTakenBy', vars: { name: 'Cô Lan' } } }],
    ['the student’s own stop with a reason', ev({ state: 'STOPPED', reason: 'PERMISSION_OFF' }), null, { notice: { key: 'shareOffToast' } }],
    ['the student’s own stop by self', ev({ state: 'STOPPED', reason: 'STOPPED_BY_SELF' }), null, { notice: null }],
    ['taken over, taker not known yet', ev({ state: 'STOPPED', reason: 'TAKEN_OVER' }), null, { wait: true }],
    ['nothing known', null, slot({ shareId: 'sh-me', sharerId: 'me' }), { wait: true }],
  ])('%s', (_n, e, s, want) => expect(lostSlotNotice('sh-me', e, s, call)).toMatchObject(want));
  it.each([
    ['taken over', ev({ state: 'STOPPED', reason: 'TAKEN_OVER' }), 'shareTaken'],
    ['nothing', null, 'shareStartErr'],
  ])('fallback after the grace time: %s', (_n, e, key) => expect(lostSlotFallback('sh-me', e).key).toBe(key));
});

describe('the safety net on slot reads', () => {
  const mine = { shareId: 'sh-me', startedAt: '2026-03-02T08:00:00.000Z', version: 4 };
  it.each([
    ['the read names the share', slot({ shareId: 'sh-me', sharerId: 'me' }), false, false, 'confirm'],
    ['empty right after publishing', null, false, true, 'keep'],
    ['empty before live', null, true, false, 'keep'],
    ['empty once confirmed and live', null, true, true, 'end'],
    ['a newer share', slot({ version: 6 }), true, true, 'end'],
    ['an older share (a stale read)', slot({ version: 2 }), true, true, 'keep'],
  ])('%s', (_n, s, confirmed, live, want) => expect(slotCheckOf(mine, s, confirmed, live)).toBe(want));
});

describe('the event gate', () => {
  it('applies each version once, in order, and a read moves it on', () => {
    const g = new ShareEventGate();
    const seen = [3, 2, 3, 4].map((v) => g.accept(ev({ version: v })));
    expect(seen).toEqual([true, false, false, true]);
    g.seen(8);
    expect([g.accept(ev({ version: 8 })), g.accept(ev({ version: 9 }))]).toEqual([false, true]);
  });
});

describe('source labels', () => {
  it.each([
    ['monitor', 'screen:0:0', { key: 'shareSrcScreen' }],
    ['monitor', 'Màn hình 1', { key: 'shareSrcScreen' }],
    ['window', 'window:1234:1', { key: 'shareSrcWindowAny' }],
    ['window', ' Bài tập.docx ', { key: 'shareSrcWindow', name: 'Bài tập.docx' }],
    ['browser', 'web-contents-media-stream://12:3', { key: 'shareSrcTabAny' }],
    ['browser', 'Tab/123', { key: 'shareSrcTabAny' }],
    ['browser', 'Khan Academy', { key: 'shareSrcTab', name: 'Khan Academy' }],
    [undefined, 'Display:1', { key: 'shareSrcWindowAny' }],
    [undefined, 'screenshot tool', { key: 'shareSrcWindow', name: 'screenshot tool' }],
  ])('%s "%s"', (surface, label, want) => expect(sourceLabelOf(surface, label)).toEqual(want));

  it.each([
    ['plain:shareSrcWindow|  Slides.pptx ', { key: 'shareSrcWindow', name: 'Slides.pptx' }],
    ['shareSrcTab|', { key: 'shareSrcTabAny' }],
    ['shareSrcWindow', { key: 'shareSrcWindowAny' }],
    ['plain:shareSrcScreen|whatever', { key: 'shareSrcScreen' }],
    ['shareSrcTabAny', { key: 'shareSrcTabAny' }],
    ['mediaStageScreenOf|x', null],
    ['', null],
  ])('track name "%s"', (name, want) => expect(shareSourceOfTrackName(name)).toEqual(want));
});

describe('names cut in the middle', () => {
  it.each([
    ['Bài tập.docx', 'Bài tập.docx'],
    ['x'.repeat(24), 'x'.repeat(24)],
    ['Bảng điểm lớp 5A học kỳ 1.xlsx', 'Bảng …p 5A học kỳ 1.xlsx'],
    ['Trình chiếu bài học số mười hai', 'Trình chiế…c số mười hai'],
  ])('%s', (name, want) => {
    const cut = midName(name);
    expect(cut).toBe(want);
    expect([...cut].length).toBeLessThanOrEqual(24);
  });
});
