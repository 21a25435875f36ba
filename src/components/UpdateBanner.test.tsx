// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Outlet, RouterProvider, createMemoryHistory, createRootRoute, createRoute, createRouter } from '@tanstack/react-router';
import { StrictMode, type ReactNode } from 'react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { initI18n } from '../i18n';
import { fakeStorage } from '../lib/fake-native';
import { INITIAL_UPDATE, createUpdateStore, type UpdateFields } from '../app/update-store';
import { UpdateBannerFor, UpdateBannerView } from './UpdateBanner';
import { percentOf } from './UpdateBannerCopy';

afterEach(cleanup);

const i18n = initI18n(createInstance());
const inApp = (ui: ReactNode) => render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>);

const bar = () => document.querySelector('progress');
const buttons = () => screen.queryAllByRole('button').map((b) => b.textContent);
const view = (o: Partial<UpdateFields>) => ({ ...INITIAL_UPDATE, version: '1.4.0', ...o });

describe('percentOf', () => {
  it.each<[number, number | null, number | null]>([
    [0, 200, 0],
    [199, 200, 99],
    [200, 200, 100],
    [500, 200, 100],
    [50, null, null],
    [50, 0, null],
  ])('%d of %s -> %s', (d, t, want) => {
    expect(percentOf(d, t)).toBe(want);
  });
});

describe('UpdateBannerView', () => {
  const R = 'Cập nhật ứng dụng';
  it.each<[string, Partial<UpdateFields>, string, string | null, number | null | 'none', string[]]>([
    ['offer', { view: 'available' }, 'Đã có bản 1.4.0', 'Cập nhật mất khoảng một phút, ứng dụng sẽ tự mở lại.', 'none', ['Cập nhật', 'Để sau']],
    ['download without size', { view: 'downloading', downloaded: 9 }, 'Đang tải bản cập nhật…', null, null, []],
    ['download with size', { view: 'downloading', downloaded: 127, total: 200 }, 'Đang tải bản cập nhật… 63%', null, 63, []],
    ['installing', { view: 'installing' }, 'Đang cài bản 1.4.0…', null, 100, []],
    ['done', { view: 'done' }, 'Đã cài xong bản 1.4.0 — ứng dụng đang mở lại…', null, 100, []],
    ['bad signature', { view: 'error', code: 'SIGNATURE_INVALID' }, 'Chưa cập nhật được vì bản cập nhật này chưa dùng được. Nhờ giáo viên hoặc bộ phận hỗ trợ của trường.', null, 'none', ['Thử lại', 'Để sau']],
    ['other failure', { view: 'error', code: 'DOWNLOAD_FAILED' }, 'Chưa cập nhật được', 'Kiểm tra mạng rồi bấm Thử lại.', 'none', ['Thử lại', 'Để sau']],
  ])('banner: %s', (_, fields, title, text, value, labels) => {
    inApp(<UpdateBannerView fields={view(fields)} onInstall={() => {}} onLater={() => {}} />);
    const region = screen.getByRole('region', { name: R });
    expect(region.dataset.update).toBe(fields.view);
    expect(region.querySelector('.kit-alert-title')?.textContent).toBe(title);
    expect(region.querySelector('.kit-alert-text')?.textContent ?? null).toBe(text);
    if (value === 'none') expect(bar()).toBeNull();
    else {
      expect(screen.getByRole('progressbar', { name: 'Tiến độ cập nhật' }).getAttribute('max')).toBe('100');
      expect(bar()!.getAttribute('value')).toBe(value === null ? null : String(value));
    }
    expect(buttons()).toEqual(labels);
    expect(region.querySelector('[data-state]')?.getAttribute('data-state')).toBe(fields.view === 'error' ? 'warning' : 'info');
  });

  it.each<[Partial<UpdateFields>, string, string | null, string[]]>([
    [{ view: 'available' }, 'Cần cập nhật lên bản 1.4.0 để tiếp tục dùng', 'Bản đang dùng không còn chạy đúng. Cập nhật xong ứng dụng sẽ tự mở lại.', ['Cập nhật']],
    [{ view: 'error', code: 'INSTALL_FAILED' }, 'Chưa cập nhật được', 'Kiểm tra mạng rồi bấm Thử lại.', ['Thử lại']],
    [{ view: 'downloading', downloaded: 1, total: 4 }, 'Đang tải bản cập nhật… 25%', null, []],
  ])('a forced release blocks the page: %o', (fields, title, text, labels) => {
    inApp(<UpdateBannerView fields={view({ ...fields, forced: true })} onInstall={() => {}} onLater={() => {}} />);
    expect(screen.queryByRole('region')).toBeNull();
    const dialog = screen.getByRole('dialog', { name: title });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.closest('.update-scrim')?.getAttribute('data-update')).toBe(fields.view);
    expect(screen.getByRole('heading', { name: title })).toBeTruthy();
    expect(dialog.querySelector('.update-dialog-text')?.textContent ?? null).toBe(text);
    expect(buttons()).toEqual(labels);
    expect(dialog.contains(document.activeElement)).toBe(true);
  });

  it('draws nothing while hidden', () => {
    const { container } = inApp(<UpdateBannerView fields={INITIAL_UPDATE} onInstall={() => {}} onLater={() => {}} />);
    expect(container.innerHTML).toBe('');
  });
});

function mount(o: { inShell?: boolean; path?: string } = {}) {
  const store = createUpdateStore({
    updateCheck: async () => ({ status: 'NO_UPDATE', currentVersion: '1.0.0' }),
    updateInstall: () => new Promise(() => {}),
    storage: fakeStorage(),
  });
  const release = vi.fn();
  const startSchedule = vi.fn(() => release);
  const reportInRoom = vi.fn();
  const Banner = () => <UpdateBannerFor store={store} startSchedule={startSchedule} inShell={o.inShell ?? true} reportInRoom={reportInRoom} />;
  const root = createRootRoute({
    component: () => (
      <>
        <Outlet />
        <Banner />
      </>
    ),
  });
  const page = (path: string) => createRoute({ getParentRoute: () => root, path, component: () => <p>{path}</p> });
  const router = createRouter({
    routeTree: root.addChildren([page('/'), page('/lop/$subjectId'), page('/lop/$subjectId/kiem-tra')]),
    history: createMemoryHistory({ initialEntries: [o.path ?? '/'] }),
  });
  const view = render(
    <StrictMode>
      <I18nextProvider i18n={i18n}>
        <RouterProvider router={router} />
      </I18nextProvider>
    </StrictMode>,
  );
  return { store, router, startSchedule, release, reportInRoom, view };
}

describe('UpdateBanner at the root route', () => {
  it('hides on room paths and tells the native side, showing the offer again after leaving', async () => {
    const m = mount();
    await screen.findByText('/');
    act(() => m.store.setState({ view: 'available', version: '1.4.0' }));
    expect(screen.getByRole('region', { name: 'Cập nhật ứng dụng' })).toBeTruthy();
    await act(() => m.router.navigate({ to: '/lop/$subjectId/kiem-tra', params: { subjectId: '7' } }));
    expect(screen.queryByRole('region')).toBeNull();
    await act(() => m.router.navigate({ to: '/' }));
    expect(screen.getByRole('region')).toBeTruthy();
    // Strict mode runs the mount effect twice; the changes come once each.
    expect(m.reportInRoom.mock.calls.map(([v]) => v).filter((v, i, a) => i === 0 || v !== a[i - 1])).toEqual([false, true, false]);
  });

  it('waits with a forced release until the student leaves the room', async () => {
    const m = mount({ path: '/lop/7' });
    await screen.findByText('/lop/$subjectId');
    act(() => m.store.setState({ view: 'available', version: '1.4.0', forced: true }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(m.reportInRoom).toHaveBeenLastCalledWith(true);
    await act(() => m.router.navigate({ to: '/' }));
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('installs and postpones through the store', async () => {
    const m = mount();
    await screen.findByText('/');
    act(() => m.store.setState({ view: 'available', version: '1.4.0' }));
    fireEvent.click(screen.getByRole('button', { name: 'Cập nhật' }));
    expect(m.store.getState().view).toBe('downloading');
    expect(document.querySelector('[data-update="downloading"]')).toBeTruthy();
    act(() => m.store.setState({ view: 'available' }));
    fireEvent.click(screen.getByRole('button', { name: 'Để sau' }));
    expect(screen.queryByRole('region')).toBeNull();
  });

  it('holds the schedule while mounted', async () => {
    const m = mount();
    await screen.findByText('/');
    const starts = m.startSchedule.mock.calls.length;
    expect(starts).toBeGreaterThan(0);
    expect(m.release).toHaveBeenCalledTimes(starts - 1);
    m.view.unmount();
    expect(m.release).toHaveBeenCalledTimes(starts);
  });

  it('draws nothing and tells nothing outside the shell', async () => {
    const m = mount({ inShell: false });
    await screen.findByText('/');
    act(() => m.store.setState({ view: 'available', version: '1.4.0', forced: true }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(m.reportInRoom).not.toHaveBeenCalled();
  });
});
