// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { setPageBootCover, type BootCover } from '@moravine/classroom-kit/logic/boot-cover';
import { timerBootCover, type TimerBootCover } from '@moravine/classroom-kit/logic/boot-cover-fake';
import { initI18n } from '../i18n';
import { createKeyringStatus } from '../lib/keyring';
import { Boot, RouteCrash, logRouteCrash } from './Boot';

const i18n = initI18n(createInstance());
let cover: BootCover;
let fake: TimerBootCover;

// A cover whose frames run as timers; the kit's own tests cover the machine.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(0);
  fake = timerBootCover();
  cover = fake.cover;
  setPageBootCover(cover);
});

afterEach(() => {
  cleanup();
  setPageBootCover(null);
  vi.useRealTimers();
});

const inApp = (ui: React.ReactNode) =>
  render(
    <StrictMode>
      <I18nextProvider i18n={i18n}>{ui}</I18nextProvider>
    </StrictMode>,
  );

const image = () => document.querySelector('img.boot-mark');
const placeholder = () => document.querySelector('.boot-mark[data-placeholder]');

describe('the loading screen', () => {
  it('holds the cover once while mounted, in strict mode, and lets go when it goes', () => {
    const view = inApp(<Boot />);
    expect(cover.snapshot().holds).toBe(1);
    act(() => cover.releaseBootCover());
    act(() => void vi.advanceTimersByTime(5_000));
    expect(fake.inPage()).toBe(true);
    view.unmount();
    act(() => void vi.advanceTimersByTime(100));
    expect(cover.snapshot().holds).toBe(0);
    expect(cover.snapshot().leaving).toBe(true);
  });

  it('keeps the logo place empty under the cover and says what it waits for', () => {
    inApp(<Boot />);
    expect(placeholder()).not.toBeNull();
    expect(image()).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Đang mở lớp học…');
    expect(document.querySelector('.boot-screen')!.hasAttribute('data-late')).toBe(false);
  });

  it('after 15 s drops the cover, shows its logo and offers a reload', () => {
    const onReload = vi.fn();
    inApp(<Boot onReload={onReload} />);
    act(() => void vi.advanceTimersByTime(14_999));
    expect(fake.inPage()).toBe(true);
    expect(screen.queryByRole('button')).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(fake.inPage()).toBe(false);
    expect(image()?.getAttribute('src')).toBe('/brand-loader-wait.svg');
    expect(screen.getByText('Mở lâu hơn bình thường — kiểm tra mạng rồi bấm Thử lại.')).toBeTruthy();
    const retry = screen.getByRole('button', { name: 'Thử lại' });
    expect(retry.getAttribute('data-variant')).toBe('secondary');
    act(() => retry.click());
    expect(onReload).toHaveBeenCalledTimes(1);
  });

  it('while the keyring asks, says so instead of pointing at the network', () => {
    const keyring = createKeyringStatus();
    inApp(<Boot keyringStatus={keyring} />);
    act(() => keyring.promptChanged(true));
    act(() => void vi.advanceTimersByTime(15_000));
    expect(screen.getByRole('status').textContent).toBe('Đang chờ mở khoá chuỗi khoá của máy…');
    expect(screen.getByText(/Gõ mật khẩu máy tính/)).toBeTruthy();
    expect(screen.queryByText(/kiểm tra mạng/)).toBeNull();
    // The prompt answered and the start is still slow: now it may be the network.
    act(() => keyring.callEnded(null));
    expect(screen.getByRole('status').textContent).toBe('Đang mở lớp học…');
    expect(screen.getByText('Mở lâu hơn bình thường — kiểm tra mạng rồi bấm Thử lại.')).toBeTruthy();
  });

  it('mounted after the cover has gone: the logo at once, fading in, and still slow after 15 s', () => {
    act(() => cover.dropBootCover());
    inApp(<Boot />);
    expect(image()).not.toBeNull();
    expect(document.querySelector('.boot-screen')!.hasAttribute('data-late')).toBe(true);
    act(() => void vi.advanceTimersByTime(15_000));
    expect(screen.getByRole('button', { name: 'Thử lại' })).toBeTruthy();
  });

  it('switches to its logo when the cover leaves while it is mounted', () => {
    inApp(<Boot />);
    act(() => cover.dropBootCover());
    expect(image()).not.toBeNull();
    expect(placeholder()).toBeNull();
  });
});

describe('the crash screen', () => {
  it('says what happened and reloads on its primary button', () => {
    const onReload = vi.fn();
    inApp(<RouteCrash error={new Error('x')} onReload={onReload} />);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('Có lỗi — trang chưa hiển thị được');
    expect(alert.textContent).toContain('Bấm Tải lại để mở lại trang. Buổi học vẫn tiếp tục, bạn vào lại đúng lớp đang học.');
    const reload = screen.getByRole('button', { name: 'Tải lại' });
    expect(reload.getAttribute('data-variant')).toBe('primary');
    act(() => reload.click());
    expect(onReload).toHaveBeenCalledTimes(1);
  });

  it('logs the error to the console with its prefix', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const error = new Error('boom');
    logRouteCrash(error);
    expect(log).toHaveBeenCalledWith('[route-crash]', error);
    log.mockRestore();
  });
});
