// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { createMemoryHistory, lazyRouteComponent, RouterProvider } from '@tanstack/react-router';
import { StrictMode, type ComponentType } from 'react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { initI18n } from '../../i18n';
import { NetworkFailure } from '../../lib/errors';
import type { SignedOut } from '../../lib/signed-out';
import { createAppRouter, type AppRouterDeps, type SessionQuery, type SessionSource } from './index';

afterEach(cleanup);

const i18n = initI18n(createInstance());
const student = { scopeSessionId: null, school: { code: 'thpt-a', name: 'THPT A' } };

function fakeSource(read: Omit<SessionQuery, 'refetch'>, o: { token?: string | null; back?: string; ended?: boolean } = {}) {
  let back: string | null = o.back ?? null;
  let stored: string | null = null;
  const marks: [SignedOut, string][] = [];
  const refetch = vi.fn();
  const setToken = vi.fn(async () => undefined);
  const source: SessionSource = {
    useSessionQuery: () => ({ ...read, refetch }),
    joinLink: { hasEndedMark: () => !!o.ended, markEnded: (r, at) => void marks.push([r, at]) },
    getToken: async () => o.token ?? null,
    setToken,
    storedReason: () => stored,
    storeReason: (r) => void (stored = r),
    returnAddress: { get: () => back, set: (p) => void (back = p), clear: () => void (back = null) },
  };
  return { source, refetch, setToken, marks, back: () => back, stored: () => stored };
}

function open(path: string, source: SessionSource, screens?: AppRouterDeps['screens']) {
  const history = createMemoryHistory({ initialEntries: [path] });
  const router = createAppRouter({ session: source, history, screens });
  render(
    // Strict mode as in the app: effects run twice, clean-ups must not.
    <StrictMode>
      <I18nextProvider i18n={i18n}>
        <RouterProvider router={router} />
      </I18nextProvider>
    </StrictMode>,
  );
  return router;
}

const at = (router: ReturnType<typeof open>) => router.state.location.href;

describe('app router gates', () => {
  it('a room reload with a session goes straight to the room', async () => {
    const f = fakeSource({ loading: false, data: { signedOutReason: null, me: student } });
    open('/lop/42', f.source);
    expect(await screen.findByRole('heading', { name: '/lop/$subjectId' })).toBeTruthy();
  });

  it('an expired token on a room path signs in, keeping the room and the reason', async () => {
    const f = fakeSource({ loading: false, data: { signedOutReason: null, me: null } }, { token: 'tok' });
    const router = open('/lop/42?tab=2', f.source);
    expect(await screen.findByRole('heading', { name: '/dang-nhap' })).toBeTruthy();
    expect(at(router)).toBe('/dang-nhap');
    expect(f.back()).toBe('/lop/42?tab=2');
    await waitFor(() => expect(f.setToken).toHaveBeenCalledWith(null));
    expect(f.stored()).toBe('EXPIRED');
    // Replaced, not pushed: back does not return to the guarded page.
    expect(router.history.length).toBe(1);
  });

  it('an ended lesson goes to the join page and marks the link ended', async () => {
    const f = fakeSource({ loading: false, data: { signedOutReason: 'SESSION_ENDED', me: null } }, { token: 'tok' });
    const router = open('/lop/42', f.source);
    expect(await screen.findByRole('heading', { name: '/j' })).toBeTruthy();
    expect(at(router)).toBe('/j');
    await waitFor(() => expect(f.setToken).toHaveBeenCalledWith(null));
    expect(f.marks).toEqual([['SESSION_ENDED', '']]);
    expect(f.setToken).toHaveBeenCalledTimes(1);
    expect(f.stored()).toBeNull();
  });

  it('home takes a stored return address once signed in, and clears it', async () => {
    const f = fakeSource({ loading: false, data: { signedOutReason: null, me: student } }, { back: '/lop/42/kiem-tra?cam=off' });
    const router = open('/', f.source);
    expect(await screen.findByRole('heading', { name: '/lop/$subjectId/kiem-tra' })).toBeTruthy();
    expect(at(router)).toBe('/lop/42/kiem-tra?cam=off');
    expect(f.back()).toBeNull();
  });

  it('sign-in with a session goes home; a link session gets the link home', async () => {
    const f = fakeSource({ loading: false, data: { signedOutReason: null, me: { ...student, scopeSessionId: 's1' } } });
    const router = open('/dang-nhap', f.source, { LinkHomeScreen: () => <p>link home</p> });
    expect(await screen.findByText('link home')).toBeTruthy();
    expect(at(router)).toBe('/');
  });

  it('a screen that throws shows the crash screen and is logged', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const f = fakeSource({ loading: false, data: { signedOutReason: null, me: student } });
    const Broken = () => {
      throw new Error('boom');
    };
    open('/bai-da-luu', f.source, { SavedWorksScreen: Broken });
    expect(await screen.findByRole('button', { name: 'Tải lại' })).toBeTruthy();
    expect(log.mock.calls.some((c) => c[0] === '[route-crash]')).toBe(true);
    log.mockRestore();
  });

  it('a failed read stays put with a network retry', async () => {
    const f = fakeSource({ loading: false, error: new NetworkFailure(new TypeError('offline')) });
    const router = open('/bai-da-luu', f.source);
    const retry = await screen.findByRole('button', { name: 'Thử lại' });
    expect(screen.getByText('Chưa kết nối được — kiểm tra mạng rồi bấm Thử lại.')).toBeTruthy();
    retry.click();
    expect(f.refetch).toHaveBeenCalled();
    expect(at(router)).toBe('/bai-da-luu');
  });

  it.each([
    ['/khong-co', '/'],
    ['/j/abc', '/j/$token'],
    ['/doi-mat-khau', '/doi-mat-khau'],
  ])('%s without a session shows %s', async (path, route) => {
    const f = fakeSource({ loading: true });
    open(path, f.source);
    // "/" is guarded: the unknown path lands there and waits for the session.
    if (route === '/') expect(await screen.findByText('Đang mở lớp học…')).toBeTruthy();
    else expect(await screen.findByRole('heading', { name: route })).toBeTruthy();
  });

  it('a lazily loaded screen shows the loading screen while it is fetched', async () => {
    let arrive!: (m: { default: ComponentType }) => void;
    const JoinScreen = lazyRouteComponent(() => new Promise<{ default: ComponentType }>((r) => (arrive = r)));
    open('/j', fakeSource({ loading: true }).source, { JoinScreen });
    expect(await screen.findByText('Đang mở lớp học…')).toBeTruthy();
    arrive({ default: () => <p>join page</p> });
    expect(await screen.findByText('join page')).toBeTruthy();
  });
});
