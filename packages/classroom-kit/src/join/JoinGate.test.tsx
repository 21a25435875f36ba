// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { gateHeading, gateNotice } from './gate-view';
import { JoinGate } from './JoinGate';
import type { JoinState, JoinTarget } from './model';

afterEach(() => cleanup());

// 14:00 to 14:40 school time on Tuesday 10 March.
const target: JoinTarget = {
  role: 'STUDENT',
  title: 'Phép nhân trong phạm vi 100',
  subjectName: 'Toán',
  className: '3A',
  schoolName: 'Trường Tiểu học Hoa Sen',
  channelName: null,
  startsAt: '2026-03-10T07:00:00.000Z',
  endsAt: '2026-03-10T07:40:00.000Z',
  opensAt: '2026-03-10T06:45:00.000Z',
};
const NOW = Date.parse('2026-03-10T05:30:00Z');
const failure = (f: Extract<JoinState, { kind: 'failure' }>['failure'], more: Partial<Extract<JoinState, { kind: 'failure' }>> = {}): JoinState => ({
  kind: 'failure',
  failure: f,
  target,
  validFrom: null,
  ...more,
});
const entering = (more: Partial<Extract<JoinState, { kind: 'entering' }>> = {}): JoinState => ({
  kind: 'entering',
  role: 'STUDENT',
  target: null,
  viewer: null,
  destination: null,
  replacedFullName: null,
  ...more,
});

describe('the heading', () => {
  it.each<[string, JoinState, ReturnType<typeof gateHeading>]>([
    ['an invalid link, even with a lesson', failure('LINK_INVALID'), { title: 'Không mở được liên kết', lesson: null, when: null }],
    ['a failure without a lesson', failure('NETWORK', { target: null }), { title: 'Không mở được liên kết', lesson: null, when: null }],
    ['entering before the lesson is known', entering(), { title: 'Vào buổi học', lesson: null, when: null }],
    ['the application opened', { kind: 'appOpened', role: 'STUDENT' }, { title: 'Vào buổi học', lesson: null, when: null }],
    ['a known lesson', entering({ target }), { title: 'Toán · 3A', lesson: 'Phép nhân trong phạm vi 100', when: 'Thứ Ba 10/03 · 14:00 – 14:40' }],
    [
      'a lesson that ends on the next school day',
      entering({ target: { ...target, title: ' ', startsAt: '2026-03-10T16:30:00.000Z', endsAt: '2026-03-10T17:30:00.000Z' } }),
      { title: 'Toán · 3A', lesson: null, when: 'Thứ Ba 10/03 · 23:30 – 00:30 (hôm sau)' },
    ],
  ])('%s', (_what, state, heading) => expect(gateHeading(state)).toEqual(heading));
});

describe('the notice of a link that is not open yet', () => {
  const opens = (minutes: number) => new Date(NOW + minutes * 60_000).toISOString();
  it.each<[string, Partial<Extract<JoinState, { kind: 'failure' }>>, { title: string; text: string | null }]>([
    ['90 minutes away: the minutes', { validFrom: opens(90) }, { title: 'Buổi học mở lúc 14:00', text: 'Còn 90 phút. Mở lại liên kết này lúc đó nhé.' }],
    ['exactly 120 minutes away', { validFrom: opens(120) }, { title: 'Buổi học mở lúc 14:30', text: 'Còn 120 phút. Mở lại liên kết này lúc đó nhé.' }],
    ['seconds away: at least one minute', { validFrom: new Date(NOW + 10_000).toISOString() }, { title: 'Buổi học mở lúc 12:30', text: 'Còn 1 phút. Mở lại liên kết này lúc đó nhé.' }],
    ['3 hours away: the day', { validFrom: opens(180) }, { title: 'Buổi học mở lúc 15:30, Thứ Ba 10/03', text: 'Mở lại liên kết này lúc đó nhé.' }],
    ['no validFrom: the lesson’s opening', {}, { title: 'Buổi học mở lúc 13:45', text: 'Còn 75 phút. Mở lại liên kết này lúc đó nhé.' }],
    ['no time at all', { target: null }, { title: 'Mở lại liên kết này lúc đó nhé.', text: null }],
  ])('%s', (_what, more, notice) => {
    expect(gateNotice(failure('LINK_NOT_YET_VALID', more), NOW)).toMatchObject({ kind: 'info', ...notice });
  });
});

it.each<[JoinState, string, string]>([
  [{ kind: 'signedOut', reason: 'SESSION_CANCELLED', target, endedAt: null, byMe: false }, 'Buổi học đã bị huỷ', 'Bạn đã được đăng xuất khỏi máy này. Liên hệ nhà trường để biết lịch học mới.'],
  [
    { kind: 'signedOut', reason: 'SESSION_ENDED', target, endedAt: '2026-03-10T07:38:00.000Z', byMe: false },
    'Buổi học đã kết thúc',
    'Giáo viên đã kết thúc buổi lúc 14:38. Bạn đã được đăng xuất khỏi máy này. Cảm ơn bạn đã tham gia!',
  ],
  [
    { kind: 'signedOut', reason: 'SESSION_ENDED', target: null, endedAt: null, byMe: false },
    'Buổi học đã kết thúc',
    'Giáo viên đã kết thúc buổi. Bạn đã được đăng xuất khỏi máy này. Cảm ơn bạn đã tham gia!',
  ],
])('signed out: %j', (state, title, text) => expect(gateNotice(state, NOW)).toEqual({ kind: 'info', title, text }));

describe('the panel', () => {
  it.each<[JoinState['kind'] | string, JoinState, string, string | null, boolean]>([
    ['LINK_INVALID', failure('LINK_INVALID', { target: null }), 'Liên kết không đúng hoặc đã hết hạn', 'Kiểm tra lại liên kết, hoặc xin liên kết mới từ nhà trường.', false],
    ['LINK_EXPIRED', failure('LINK_EXPIRED'), 'Buổi học đã kết thúc', 'Liên kết này không còn dùng để vào lớp được nữa.', false],
    ['LINK_REVOKED', failure('LINK_REVOKED'), 'Buổi học đã bị huỷ', 'Liên hệ nhà trường để biết lịch học mới.', false],
    ['ACCOUNT_LOCKED', failure('ACCOUNT_LOCKED'), 'Tài khoản đang tạm khoá. Nhờ nhà trường hỗ trợ để mở lại.', null, false],
    ['RATE_LIMITED', failure('RATE_LIMITED'), 'Đã thử quá nhiều lần', 'Chờ một phút rồi thử lại.', true],
    ['NETWORK', failure('NETWORK', { target: null }), 'Chưa kết nối được', 'Kiểm tra mạng rồi thử lại.', true],
    ['SERVER', failure('SERVER'), 'Hệ thống đang gặp sự cố', 'Thử lại sau ít phút.', true],
  ])('%s: its texts, and "Thử lại" only for the machine’s failures', (_what, state, title, text, retry) => {
    const onRetry = vi.fn();
    render(<JoinGate state={state} now={NOW} student onRetry={onRetry} />);
    expect(screen.getByText(title)).toBeTruthy();
    if (text) expect(screen.getByText(text)).toBeTruthy();
    const button = screen.queryByRole('button', { name: 'Thử lại' });
    expect(!!button).toBe(retry);
    button?.click();
    expect(onRetry).toHaveBeenCalledTimes(retry ? 1 : 0);
    // The outcome is read from the top.
    expect(document.activeElement).toBe(screen.getByRole('heading', { level: 1 }));
  });

  it('entering: the person, the role and the hints, without taking the focus', () => {
    render(
      <JoinGate
        state={entering({ target, viewer: 'Trần Thị Bình', role: 'TEACHER', destination: 'PREP', replacedFullName: 'Nguyễn Văn An' })}
        now={NOW}
        info="Do Học viện Sao Mai gửi liên kết"
      />,
    );
    for (const text of [
      'Do Học viện Sao Mai gửi liên kết',
      'Toán · 3A',
      'Đang vào lớp…',
      'Trần Thị Bình',
      'Giáo viên chính của buổi',
      'Chưa tới giờ học. Vào màn chuẩn bị bảng trước, tới giờ thì mở lớp.',
      'Máy này đang đăng nhập Nguyễn Văn An — đã chuyển sang tài khoản của liên kết này.',
    ])
      expect(screen.getByText(text)).toBeTruthy();
    expect(document.activeElement).toBe(document.body);
  });

  it('moves the focus to the heading when entering turns into an outcome', () => {
    const { rerender } = render(<JoinGate state={entering()} now={NOW} />);
    expect(document.activeElement).toBe(document.body);
    rerender(<JoinGate state={{ kind: 'appOpened', role: 'STUDENT' }} now={NOW} />);
    expect(screen.getByText('Đã mở trong ứng dụng Moravine')).toBeTruthy();
    expect(screen.getByText('Buổi học đang mở trong ứng dụng Moravine. Bạn có thể đóng trang này.')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('heading', { name: 'Vào buổi học' }));
  });

  it('signed out: one ghost button back to sign-in', () => {
    const onLeave = vi.fn();
    render(<JoinGate state={{ kind: 'signedOut', reason: 'SESSION_ENDED', target, endedAt: null, byMe: false }} now={NOW} onLeave={onLeave} />);
    screen.getByRole('button', { name: 'Về trang đăng nhập' }).click();
    expect(onLeave).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('button', { name: 'Thử lại' })).toBeNull();
  });
});
