// @vitest-environment jsdom
// Joining by link against the test school server: the intake routes, the
// one redeem of a page mounted twice, the note of a replaced account, the
// failures and their retry, the web edition's try of the application, and
// the page after the lesson ended.

import { beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import type { GqlLogEntry } from '../../test-server/src/graphql/endpoint';
import { control } from '../../test-server/src/testing/control';
import { useCardSession } from '../app/card-session';
import { JOIN_LINK_KEY, useJoinLink } from '../app/join';
import { useSpawnedSchool, SCHOOL_NOON } from './school-rig';
import { openJoin, resetJoinSchool } from './join-rig';

const server = useSpawnedSchool();
beforeEach(async () => {
  await resetJoinSchool(server, SCHOOL_NOON);
  await control(server, 'graphql/log', undefined, 'DELETE');
  useJoinLink.getState().clear();
  useCardSession.getState().clear();
});

const CHECK = '/lop/sub-toan-3a/kiem-tra';
const GOOD = 's-binh-toan12-link-ok';
const log = () => control<GqlLogEntry[]>(server, 'graphql/log');
const ops = async (name: string) => (await log()).filter((e) => e.operationName === name);
const stored = () => JSON.parse(sessionStorage.getItem(JOIN_LINK_KEY) ?? 'null') as unknown;

describe('a good link', () => {
  it('mounted twice, redeems once and reaches the device check with the lobby armed once', async () => {
    const rig = openJoin({ url: server.url, at: `/j/${GOOD}` });
    await rig.reaches(CHECK);
    // Every step replaced the entry: the token was never kept in the history.
    expect(rig.historyLength()).toBe(1);
    expect((await ops('ClassroomRedeemJoinLink')).map((e) => e.variables)).toEqual([
      { token: GOOD, device: { label: 'MacBook của em', platform: 'MACOS' } },
    ]);
    expect(await ops('ClassroomJoinLinkStatus')).toEqual([]);
    expect(rig.token.value).toMatch(/.+/);
    expect(rig.scopes).toEqual([{ subjectId: 'sub-toan-3a', sessionId: 'ses-toan-12', lesson: 'Phép nhân trong phạm vi 100' }]);
    expect(stored()).toMatchObject({ token: null, appTried: true, autoLobby: 'sub-toan-3a', entered: { sessionId: 'ses-toan-12' } });
    expect(useCardSession.getState().choice).toEqual({ subjectId: 'sub-toan-3a', sessionId: 'ses-toan-12' });
    expect(useJoinLink.getState().takeAutoLobby('sub-toan-3a')).toBe(true);
    expect(useJoinLink.getState().takeAutoLobby('sub-toan-3a')).toBe(false);
    // The check's gate asked with the link's session.
    expect((await ops('ClassroomMe')).at(-1)?.headers.authorization).toBeDefined();
  });

  it('over another account, names it for 1.8 seconds before moving on', async () => {
    // The page's wait is the test's: it moves on only once the test lets it.
    const waits: number[] = [];
    let waited!: () => void;
    const wait = (ms: number) => new Promise<void>((ok) => (waits.push(ms), (waited = ok)));
    const rig = openJoin({ url: server.url, at: `/j/${GOOD}`, token: 'seed.an', deps: { wait } });
    await screen.findByText('Máy này đang đăng nhập Nguyễn Văn An — đã chuyển sang tài khoản của liên kết này.');
    expect(screen.getByText('Trần Thị Bình')).toBeTruthy();
    expect(screen.getByText('Toán · 3A')).toBeTruthy();
    await waitFor(() => expect(waits).toEqual([1800]));
    expect(rig.path()).not.toBe(CHECK);
    waited();
    await rig.reaches(CHECK);
  });

  it('a token in the fragment is taken and leaves the address', async () => {
    const rig = openJoin({ url: server.url, at: `/j?x=1#${GOOD.replace('b', '%62')}` });
    await rig.reaches(CHECK);
    expect(rig.historyLength()).toBe(1);
    expect((await ops('ClassroomRedeemJoinLink')).map((e) => e.variables.token)).toEqual([GOOD]);
  });
});

describe('links that never reach the server', () => {
  it.each([
    ['a staff token', '/j/t-lan-toan12-link-staff'],
    ['a 15-character token', '/j/s12345678901234'],
    ['a token holding a dot', '/j/s1234567890.12345'],
    ['an escape that decodes to a slash', '/j/s1234567890abcd%2Fef'],
    ['a fragment that is no token', '/j#khong-phai'],
    ['nothing at all', '/j'],
  ])('%s shows the invalid link', async (_what, at) => {
    const rig = openJoin({ url: server.url, at });
    await screen.findByText('Liên kết không đúng hoặc đã hết hạn');
    expect(screen.getByRole('heading', { name: 'Không mở được liên kết' })).toBeTruthy();
    expect(rig.path()).toBe('/j');
    await new Promise((ok) => setTimeout(ok, 200));
    expect(await log()).toEqual([]);
  });
});

describe('failures', () => {
  it.each([
    ['an ended lesson', 's-an-toan11-link-ended', 'Buổi học đã kết thúc', 'Toán · 3A'],
    ['a cancelled lesson', 's-an-toan12-link-cancelled', 'Buổi học đã bị huỷ', 'Toán · 3A'],
    ['a locked account', 's-giang-toan12-link-locked', 'Tài khoản đang tạm khoá. Nhờ nhà trường hỗ trợ để mở lại.', 'Toán · 3A'],
    ['a link 90 minutes early', 's-dung-toan12-link-later', 'Còn 90 phút. Mở lại liên kết này lúc đó nhé.', 'Toán · 3A'],
    ['a link three hours early', 's-chi-toan12-link-far', 'Buổi học mở lúc 15:00, Thứ Ba 10/03', 'Toán · 3A'],
    ['an unknown link, without its lesson', 's-khong-co-lien-ket-nay', 'Liên kết không đúng hoặc đã hết hạn', 'Không mở được liên kết'],
    ['a staff account behind a student token', 's-lan-toan12-link-staff', 'Liên kết không đúng hoặc đã hết hạn', 'Không mở được liên kết'],
  ])('%s', async (_what, token, text, heading) => {
    // The page's clock is the school's.
    const rig = openJoin({ url: server.url, at: `/j/${token}`, deps: { now: () => SCHOOL_NOON } });
    await screen.findByText(text);
    expect(screen.getByRole('heading', { level: 1, name: heading })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Thử lại' })).toBeNull();
    expect(rig.token.value).toBeNull();
    expect(rig.scopes).toEqual([]);
  });

  it('a dropped network offers a retry, which gets in', async () => {
    const rig = openJoin({ url: server.url, at: `/j/${GOOD}` });
    rig.network.down = true;
    await screen.findByText('Chưa kết nối được');
    rig.network.down = false;
    fireEvent.click(screen.getByRole('button', { name: 'Thử lại' }));
    await rig.reaches(CHECK);
  });

  it.each([
    ['a server fault', { kind: 'gql-status', status: 500 }, 'Hệ thống đang gặp sự cố'],
    ['a rate limit', { kind: 'gql-refusal', code: 'RATE_LIMITED', message: 'Chậm lại' }, 'Đã thử quá nhiều lần'],
  ])('%s offers a retry', async (_what, fault, title) => {
    await control(server, 'fault', { ...fault, operation: 'ClassroomRedeemJoinLink', count: 1 });
    const rig = openJoin({ url: server.url, at: `/j/${GOOD}` });
    await screen.findByText(title);
    fireEvent.click(screen.getByRole('button', { name: 'Thử lại' }));
    await rig.reaches(CHECK);
  });
});

describe('the web edition', () => {
  const desktop = { inShell: false, userAgent: 'Mozilla/5.0 (X11; Linux x86_64) Chrome/131.0', maxTouchPoints: 0 };

  it('asks the link’s state, opens the application, and redeems nothing when it opened', async () => {
    const rig = openJoin({ url: server.url, at: `/j/${GOOD}`, deps: { browser: desktop } });
    await waitFor(() => expect(rig.launched).toEqual([`moravine://j/${GOOD}`]));
    fireEvent.blur(window);
    await screen.findByText('Đã mở trong ứng dụng Moravine');
    expect((await log()).map((e) => e.operationName)).toEqual(['ClassroomJoinLinkStatus']);
    expect(stored()).toMatchObject({ token: GOOD, appTried: true });
  });

  it('a dead link skips the application and shows its failure', async () => {
    const rig = openJoin({ url: server.url, at: '/j/s-an-toan11-link-ended', deps: { browser: desktop } });
    await screen.findByText('Liên kết này không còn dùng để vào lớp được nữa.');
    expect(rig.launched).toEqual([]);
    expect((await log()).map((e) => e.operationName)).toEqual(['ClassroomJoinLinkStatus', 'ClassroomRedeemJoinLink']);
  });
});

describe('after the lesson ended', () => {
  it('says so, and leads to the sign-in screen with the link forgotten', async () => {
    useJoinLink.getState().enter({
      sessionId: 'ses-toan-12',
      subjectId: 'sub-toan-3a',
      target: {
        role: 'STUDENT',
        title: 'Phép nhân',
        subjectName: 'Toán',
        className: '3A',
        schoolName: 'Trường Tiểu học Hoa Sen',
        channelName: null,
        startsAt: '2026-03-10T07:00:00.000Z',
        endsAt: '2026-03-10T07:40:00.000Z',
        opensAt: '2026-03-10T06:45:00.000Z',
      },
    });
    useJoinLink.getState().end('SESSION_ENDED', '2026-03-10T07:38:00.000Z');
    const rig = openJoin({ url: server.url, at: '/j' });
    await screen.findByText('Giáo viên đã kết thúc buổi lúc 14:38. Bạn đã được đăng xuất khỏi máy này. Cảm ơn bạn đã tham gia!');
    fireEvent.click(screen.getByRole('button', { name: 'Về trang đăng nhập' }));
    await rig.reaches('/dang-nhap');
    expect(useJoinLink.getState().link).toBeNull();
    expect(stored()).toBeNull();
  });
});
