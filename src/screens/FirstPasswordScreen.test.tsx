// @vitest-environment jsdom
// The first own password against the test school server, reached the real
// way: signing in with the slip.

import { beforeEach, describe, expect, it } from 'vitest';
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClassroom } from '../app/store';
import { control } from '../../test-server/src/testing/control';
import { useSpawnedSchool } from './school-rig';
import { openAuth, type AuthRig } from './auth-harness';

const server = useSpawnedSchool();
beforeEach(() => {
  useClassroom.getState().reset();
  useClassroom.getState().setFlash(null);
});

async function toFirstPassword(): Promise<{ rig: AuthRig; u: ReturnType<typeof userEvent.setup> }> {
  const rig = openAuth({ url: server.url, code: 'hoasen' });
  const u = userEvent.setup();
  await u.type(await screen.findByLabelText('Tên đăng nhập'), 'dung.vo');
  await u.type(screen.getByLabelText('Mật khẩu'), 'phieu-dung-7');
  await u.click(screen.getByRole('button', { name: 'Đăng nhập' }));
  expect(await rig.left('/dang-nhap')).toBe('/doi-mat-khau');
  await screen.findByRole('heading', { name: 'Chào Tiến Dũng!' });
  return { rig, u };
}

const rules = () => screen.getAllByRole('listitem').map((li) => [li.textContent, li.hasAttribute('data-passed')]);

describe('the first own password', () => {
  it('without a ticket goes to sign-in', async () => {
    const rig = openAuth({ url: server.url, at: '/doi-mat-khau' });
    await waitFor(() => expect(rig.path()).toBe('/dang-nhap'));
  });

  it('shows the rules while typing, refuses the slip before asking, and saves a sound one', async () => {
    const { rig, u } = await toFirstPassword();
    const fresh = screen.getByLabelText('Mật khẩu mới');
    await u.type(fresh, 'phieu-dung-7');
    expect(rules()).toEqual([
      ['Ổn: Có ít nhất 8 chữ hoặc số', true],
      ['Ổn: Có cả chữ và số', true],
      ['Chưa ổn: Khác mật khẩu trên phiếu', false],
    ]);
    await u.click(screen.getByRole('button', { name: 'Lưu mật khẩu và tiếp tục' }));
    expect(screen.getByText('Mật khẩu này giống mật khẩu trên phiếu — đặt mật khẩu khác.')).toBeTruthy();

    await u.clear(fresh);
    await u.type(fresh, 'dung2024moi');
    await u.type(screen.getByLabelText('Nhập lại mật khẩu mới'), 'dung2024mo');
    await u.click(screen.getByRole('button', { name: 'Lưu mật khẩu và tiếp tục' }));
    expect(screen.getByText('Hai ô chưa giống nhau. Bấm biểu tượng mắt để xem lại chữ bạn đã gõ.')).toBeTruthy();

    await u.type(screen.getByLabelText('Nhập lại mật khẩu mới'), 'i');
    await u.click(screen.getByRole('button', { name: 'Lưu mật khẩu và tiếp tục' }));
    expect(await rig.left('/doi-mat-khau')).toBe('/');
    expect(rig.tokens).toHaveLength(1);
    // The screen forgets the pending sign-in once the navigation has finished,
    // which is later than the route changing (the home route loads first).
    await waitFor(() => expect(useClassroom.getState().pending).toBeNull());
    expect(useClassroom.getState().flash).toEqual({ kind: 'success', title: 'Đã lưu mật khẩu mới — nhớ ghi vào sổ.' });
  });

  it('an expired ticket offers the way back, with the user name refilled', async () => {
    const { rig, u } = await toFirstPassword();
    await control(server, 'clock', { advanceMs: 5 * 60_000 + 1 });
    await u.type(screen.getByLabelText('Mật khẩu mới'), 'dung2024moi');
    await u.type(screen.getByLabelText('Nhập lại mật khẩu mới'), 'dung2024moi');
    await u.click(screen.getByRole('button', { name: 'Lưu mật khẩu và tiếp tục' }));
    expect(await screen.findByText('Đã hết 5 phút để đặt mật khẩu mới — đăng nhập lại bằng mật khẩu trên phiếu')).toBeTruthy();
    await u.click(screen.getByRole('button', { name: 'Về trang đăng nhập' }));
    expect(await rig.left('/doi-mat-khau')).toBe('/dang-nhap');
    expect(((await screen.findByLabelText('Tên đăng nhập')) as HTMLInputElement).value).toBe('dung.vo');
  });

  it('the server’s refusal of the password shows under the field', async () => {
    const { u } = await toFirstPassword();
    await control(server, 'fault', { kind: 'gql-refusal', operation: 'ClassroomCompleteFirstPassword', code: 'RATE_LIMITED', message: 'Chờ một phút' });
    await u.type(screen.getByLabelText('Mật khẩu mới'), 'dung2024moi');
    await u.type(screen.getByLabelText('Nhập lại mật khẩu mới'), 'dung2024moi');
    await u.click(screen.getByRole('button', { name: 'Lưu mật khẩu và tiếp tục' }));
    expect(await screen.findByText('Chờ một phút')).toBeTruthy();
    expect(useClassroom.getState().pending).not.toBeNull();
  });
});
