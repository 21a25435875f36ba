// @vitest-environment jsdom
// The home screen against the test school server, behind the real router.

import { afterEach, describe, expect, it } from 'vitest';
import { act, screen, waitFor, within } from '@testing-library/react';
import { openSignedIn } from './signed-in-rig';
import { useClassroom } from '../app/store';
import type { UnsentDeps } from '../lib/unsent';
import { END_SESSION } from '../api';
import { print } from 'graphql';
import type { GqlLogEntry } from '../../test-server/src/graphql/endpoint';
import { control } from '../../test-server/src/testing/control';
import { SCHOOL_NOON, useSpawnedSchool } from './school-rig';
import { MyDayScreen } from './MyDayScreen';

const server = useSpawnedSchool();
const NOON = SCHOOL_NOON;
afterEach(() => {
  useClassroom.getState().setFlash(null);
});

const AN = 'seed.an';
const TEACHER = 'seed.gv-lan';
const SESSION = 'ses-toan-12';

/** The teacher ends the lesson in progress. */
async function endLesson() {
  const res = await fetch(`${server.url}/edu/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Requested-With': 'moravine', Authorization: `Bearer ${TEACHER}` },
    body: JSON.stringify({ query: print(END_SESSION), variables: { sessionId: SESSION } }),
  });
  expect(((await res.json()) as { errors?: unknown }).errors).toBeUndefined();
}
const noUnsent: UnsentDeps = { boardSessions: () => ({}), pruneQueued: async () => [], pruneMirror: async () => [] };

function open(token: string, unsent: UnsentDeps = noUnsent) {
  return openSignedIn({
    server,
    token,
    path: '/',
    screens: { MyDayScreen: () => <MyDayScreen now={() => NOON} unsent={unsent} /> },
    deviceKey: 'dev-home-test',
  });
}

const cards = () => screen.getAllByRole('article');
const dayReads = async () =>
  (await control<GqlLogEntry[]>(server, 'graphql/log')).filter((e) => e.operationName === 'ClassroomMyDay');

describe('my day', () => {
  it('greets the student, counts the lessons and puts the one in progress first', async () => {
    open(AN);
    await waitFor(() => expect(cards().length).toBeGreaterThan(0), { timeout: 5000 });
    const list = cards();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toMatch(/^Chào .+!$/);
    expect(screen.getByText(/^Hôm nay thứ Ba, 10\/3 — bạn có \d+ buổi học\.$/)).toBeTruthy();
    const first = within(list[0]!);
    expect(first.getByText('Đang học')).toBeTruthy();
    expect(first.getByRole('button', { name: 'Vào lớp' })).toBeTruthy();
    const states = list.map((c) => c.getAttribute('data-state'));
    const rank = { ONGOING: 0, UPCOMING: 1, DONE: 2 } as Record<string, number>;
    expect(states.map((s) => rank[s!])).toEqual([...states.map((s) => rank[s!])].sort());
    expect(screen.getByRole('navigation', { name: 'Mục chính' })).toBeTruthy();
  });

  it('gives the first lesson in progress the one primary button and every other entry a secondary one', async () => {
    open(AN);
    await waitFor(() => expect(cards().length).toBeGreaterThan(1), { timeout: 5000 });
    const entries = cards().map((c) => within(c).queryByRole('button', { name: /^(Vào lớp|Còn \d+ phút|Mở lúc \d\d:\d\d)$/ }));
    const variants = entries.map((b) => b?.getAttribute('data-variant') ?? null);
    expect(variants.filter((v) => v !== null).length).toBeGreaterThan(1);
    expect(variants[0]).toBe('primary');
    expect(variants.slice(1).filter((v) => v !== null && v !== 'secondary')).toEqual([]);
  });

  it('shows the one-time banner once and clears it from the store', async () => {
    useClassroom.getState().setFlash({ kind: 'info', title: 'Đã đổi mật khẩu' });
    open(AN);
    await waitFor(() => expect(screen.getByText('Đã đổi mật khẩu')).toBeTruthy(), { timeout: 5000 });
    expect(useClassroom.getState().flash).toBeNull();
    // One set while the screen is open is shown and taken the same way; markup stays text.
    act(() => useClassroom.getState().setFlash({ kind: 'info', title: '<b>Lớp đã đổi giờ</b>' }));
    await waitFor(() => expect(screen.getByText('<b>Lớp đã đổi giờ</b>')).toBeTruthy());
    expect(useClassroom.getState().flash).toBeNull();
    expect(document.querySelector('b')).toBeNull();
  });

  it('warns about unsent strokes of an open session, and not of own work', async () => {
    let held = ['brd-own', 'brd-class'];
    const unsent: UnsentDeps = {
      boardSessions: () => ({ 'brd-class': 'whatever-session' }),
      pruneQueued: async (keep) => (held = held.filter(keep)),
      pruneMirror: async () => [],
    };
    open(AN, unsent);
    await waitFor(() => expect(cards().length).toBeGreaterThan(0), { timeout: 5000 });
    await waitFor(() => expect(screen.getByText(/nét vẽ lúc mất mạng/)).toBeTruthy());
    expect(held).toEqual(['brd-own', 'brd-class']);
  });

  it('a failed first read offers a retry', async () => {
    await control(server, 'fault', { kind: 'gql-refusal', operation: 'ClassroomMyDay', code: 'INTERNAL', message: '<b>hỏng</b>' });
    open(AN);
    await waitFor(() => expect(screen.getByText('Chưa tải được lịch học')).toBeTruthy(), { timeout: 5000 });
    expect(screen.getByRole('button', { name: 'Thử lại' })).toBeTruthy();
    expect(document.querySelector('b')).toBeNull();
  });

  it('pressing "Vào lớp" opens the device check of that subject', async () => {
    const { router } = open(AN);
    await waitFor(() => expect(cards().length).toBeGreaterThan(0), { timeout: 5000 });
    within(cards()[0]!).getByRole('button', { name: 'Vào lớp' }).click();
    await waitFor(() => expect(router.state.location.pathname).toMatch(/^\/lop\/sub-[^/]+\/kiem-tra$/));
  });

  it('a lesson the teacher ended early is done, sorts with the finished ones and offers its review', async () => {
    await endLesson();
    const { router } = open(AN);
    await waitFor(() => expect(cards().length).toBeGreaterThan(0), { timeout: 5000 });
    const ended = cards().find((c) => c.textContent?.includes('Phép nhân trong phạm vi 100'))!;
    expect(ended.getAttribute('data-state')).toBe('DONE');
    const states = cards().map((c) => c.getAttribute('data-state'));
    expect(states.slice(cards().indexOf(ended)).every((s) => s === 'DONE')).toBe(true);
    expect(within(ended).queryByRole('button', { name: 'Vào lớp' })).toBeNull();
    within(ended).getByRole('button', { name: 'Xem lại buổi học' }).click();
    await waitFor(() => expect(router.state.location.pathname).toBe(`/class/sub-toan-3a/session/${SESSION}/review`));
    expect((router.state.location.state as { fromMyDay?: boolean }).fromMyDay).toBe(true);
  });

  it('signing out ends on the sign-in screen', async () => {
    const { router } = open(AN);
    await waitFor(() => expect(cards().length).toBeGreaterThan(0), { timeout: 5000 });
    screen.getByRole('button', { name: 'Đăng xuất' }).click();
    await waitFor(() => expect(router.state.location.pathname).toBe('/dang-nhap'), { timeout: 5000 });
  });

  it('the warning goes once the strokes are sent, on the 2 s recheck', async () => {
    let held = ['brd-class'];
    const unsent: UnsentDeps = {
      boardSessions: () => ({ 'brd-class': SESSION }),
      pruneQueued: async (keep) => (held = held.filter(keep)),
      pruneMirror: async () => [],
    };
    open(AN, unsent);
    await waitFor(() => expect(screen.getByText(/nét vẽ lúc mất mạng/)).toBeTruthy(), { timeout: 5000 });
    held = [];
    await waitFor(() => expect(screen.queryByText(/nét vẽ lúc mất mạng/)).toBeNull(), { timeout: 3500 });
  });

  it('showing the window again reads the schedule at once', async () => {
    let state: DocumentVisibilityState = 'visible';
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
    try {
      open(AN);
      await waitFor(() => expect(cards().length).toBeGreaterThan(0), { timeout: 5000 });
      const before = (await dayReads()).length;
      state = 'hidden';
      document.dispatchEvent(new Event('visibilitychange'));
      await new Promise((r) => setTimeout(r, 50));
      state = 'visible';
      document.dispatchEvent(new Event('visibilitychange'));
      await waitFor(async () => expect((await dayReads()).length).toBe(before + 1));
    } finally {
      delete (document as { visibilityState?: unknown }).visibilityState;
    }
  });
});

it('a failed read keeps the cards shown', async () => {
  let state: DocumentVisibilityState = 'visible';
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  try {
    open(AN);
    await waitFor(() => expect(cards().length).toBeGreaterThan(0), { timeout: 5000 });
    const shown = cards().length;
    const before = (await dayReads()).length;
    await control(server, 'fault', { kind: 'gql-refusal', operation: 'ClassroomMyDay', code: 'INTERNAL', message: 'hỏng', count: 1 });
    state = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    await new Promise((r) => setTimeout(r, 50));
    state = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    await waitFor(async () => expect((await dayReads()).length).toBe(before + 1));
    await new Promise((r) => setTimeout(r, 100));
    expect(cards()).toHaveLength(shown);
    expect(screen.queryByText('Chưa tải được lịch học')).toBeNull();
  } finally {
    delete (document as { visibilityState?: unknown }).visibilityState;
  }
});

describe('days without cards', () => {
  it.each([
    ['a parent', 'seed.ph-tuan', 'Tài khoản phụ huynh chưa được nối với học sinh'],
  ])('%s', async (_, token, title) => {
    open(token);
    await waitFor(() => expect(screen.getByText(title)).toBeTruthy(), { timeout: 5000 });
    expect(screen.queryAllByRole('article')).toEqual([]);
  });
});
