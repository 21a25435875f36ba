// @vitest-environment jsdom
// Sign-in against the test school server: the school step and its lookup,
// every answer of the account step, and the faults that must not pass for
// a sign-in.

import { beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClassroom } from '../app/store';
import type { GqlLogEntry } from '../../test-server/src/graphql/endpoint';
import { control } from '../../test-server/src/testing/control';
import { useSpawnedSchool } from './school-rig';
import { RECENT_SCHOOLS_KEY } from '../lib/school-recent';
import { openAuth } from './auth-harness';
import { KEYRING_ABSENT, KEYRING_REFUSED } from '../lib/keyring';

const server = useSpawnedSchool();
beforeEach(() => {
  useClassroom.getState().reset();
  useClassroom.getState().setNotice(null);
  useClassroom.getState().setSchool(null, null);
});

const ops = async (name: string) =>
  (await control<GqlLogEntry[]>(server, 'graphql/log')).filter((e) => e.operationName === name);

const off = (b: HTMLElement) => (b as HTMLButtonElement).disabled || b.getAttribute('aria-disabled') === 'true';

async function signIn(user: string, password: string) {
  const u = userEvent.setup();
  await u.type(await screen.findByLabelText('Tên đăng nhập'), user);
  if (password) await u.type(screen.getByLabelText('Mật khẩu'), password);
  await u.click(screen.getByRole('button', { name: 'Đăng nhập' }));
  return u;
}

describe('the school step', () => {
  it('looks a code up as typed, normalised, and goes on to the account with the school named', async () => {
    const rig = openAuth({ url: server.url });
    const u = userEvent.setup();
    const heading = await screen.findByRole('heading', { name: 'Trường của bạn' });
    await waitFor(() => expect(document.activeElement).toBe(heading));
    const next = screen.getByRole('button', { name: 'Tiếp' });
    expect(off(next)).toBe(true);
    await u.type(screen.getByLabelText('Mã trường'), ' HoaSen ');
    expect(await screen.findByText('Đúng trường của bạn? Bấm Tiếp.')).toBeTruthy();
    expect((await ops('ClassroomSchoolByCode')).map((e) => e.variables)).toEqual([{ code: 'hoasen' }]);
    await u.click(next);
    expect(document.activeElement).toBe(await screen.findByLabelText('Tên đăng nhập'));
    expect(screen.getByText(/^Không phải Trường Tiểu học Hoa Sen\?/)).toBeTruthy();
    expect(rig.path()).toBe('/dang-nhap');
  });

  it.each(['-hoasen', 'hoa_sen', 'x'.repeat(64)])('refuses %j without asking the server', async (code) => {
    openAuth({ url: server.url });
    const u = userEvent.setup();
    await u.type(await screen.findByLabelText('Mã trường'), code);
    expect(screen.getByText('Không có trường nào mang mã này. Xem lại phiếu đăng nhập.')).toBeTruthy();
    await new Promise((r) => setTimeout(r, 900));
    expect(await ops('ClassroomSchoolByCode')).toEqual([]);
    expect(off(screen.getByRole('button', { name: 'Tiếp' }))).toBe(true);
  });

  it('a code no school has is bad; an offline lookup still lets the student go on, and coming online asks again', async () => {
    const rig = openAuth({ url: server.url });
    const u = userEvent.setup();
    const field = await screen.findByLabelText('Mã trường');
    await u.type(field, 'khongco');
    expect(await screen.findByText('Không có trường nào mang mã này. Xem lại phiếu đăng nhập.')).toBeTruthy();
    await u.clear(field);
    rig.network.down = true;
    await u.type(field, 'hoasen');
    expect(
      await screen.findByText('Chưa kiểm được mã trường — kiểm tra mạng. Bạn vẫn bấm Tiếp được.'),
    ).toBeTruthy();
    expect(off(screen.getByRole('button', { name: 'Tiếp' }))).toBe(false);
    rig.network.down = false;
    window.dispatchEvent(new Event('online'));
    expect(await screen.findByText('Đúng trường của bạn? Bấm Tiếp.')).toBeTruthy();
  });

  it.each([
    [false, 1],
    [true, 0],
  ])('reduced motion %s: the step change runs %i view transitions', async (reduce, count) => {
    const doc = document as unknown as { startViewTransition?: (update: () => void) => unknown };
    const started = vi.fn((update: () => void) => update());
    doc.startViewTransition = started;
    window.matchMedia = ((q: string) => ({ matches: reduce && q.includes('reduce'), media: q })) as unknown as typeof matchMedia;
    try {
      openAuth({ url: server.url });
      const u = userEvent.setup();
      await u.type(await screen.findByLabelText('Mã trường'), 'hoasen');
      await screen.findByText('Đúng trường của bạn? Bấm Tiếp.', {}, { timeout: 3000 });
      await u.click(screen.getByRole('button', { name: 'Tiếp' }));
      await screen.findByLabelText('Tên đăng nhập');
      expect(started).toHaveBeenCalledTimes(count);
    } finally {
      delete doc.startViewTransition;
      delete (window as { matchMedia?: unknown }).matchMedia;
    }
  });

  it('offers the recent schools as one tap', async () => {
    const recent = new Map([[RECENT_SCHOOLS_KEY, JSON.stringify([{ code: 'hoasen', name: 'Trường Hoa Sen', logoUrl: null }])]]);
    openAuth({ url: server.url, recent });
    const list = await screen.findByRole('list', { name: 'Trường gần đây trên máy này' });
    await userEvent.setup().click(list.querySelector('button')!);
    expect(document.activeElement).toBe(await screen.findByLabelText('Tên đăng nhập'));
  });
});

describe('the account step', () => {
  it('opens on the account with a remembered code, and signing in stores the token, remembers the school and goes home', async () => {
    const rig = openAuth({ url: server.url, code: 'hoasen' });
    const heading = await screen.findByRole('heading', { name: 'Đăng nhập' });
    await waitFor(() => expect(document.activeElement).toBe(heading));
    await signIn(' An.Nguyen ', 'an123456');
    expect(await rig.left('/dang-nhap')).toBe('/');
    expect(rig.tokens).toHaveLength(1);
    expect(rig.tokens[0]).toBeTruthy();
    expect(rig.remembered).toEqual(['hoasen']);
    expect((await ops('ClassroomLogin'))[0]!.variables).toMatchObject({
      input: { username: 'an.nguyen', password: 'an123456', schoolCode: 'hoasen', surface: 'CLASSROOM', client: 'APP' },
    });
    expect(useClassroom.getState().draftUsername).toBe('');
  });

  it('a remembered code no school has any more sends the student back to the code', async () => {
    openAuth({ url: server.url, code: 'khongco' });
    await screen.findByLabelText('Tên đăng nhập');
    const field = await screen.findByLabelText('Mã trường');
    await waitFor(() => expect(document.activeElement).toBe(field));
    expect(screen.getByText('Không có trường nào mang mã này. Xem lại phiếu đăng nhập.')).toBeTruthy();
  });

  it('marks empty fields and focuses the first one, without asking the server', async () => {
    openAuth({ url: server.url, code: 'hoasen' });
    await userEvent.setup().click(await screen.findByRole('button', { name: 'Đăng nhập' }));
    expect(screen.getByText('Gõ tên đăng nhập in trên phiếu.')).toBeTruthy();
    expect(screen.getByText('Gõ mật khẩu in trên phiếu.')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText('Tên đăng nhập'));
    expect(await ops('ClassroomLogin')).toEqual([]);
  });

  it.each<[string, string, string, string | RegExp]>([
    ['a wrong password', 'an.nguyen', 'sai-mat-khau', 'Mã trường, tên đăng nhập hoặc mật khẩu chưa đúng.'],
    ['a teacher', 'gv.lan', 'LanDay2024x', 'Ứng dụng này dành cho học sinh'],
  ])('%s gets its alert and keeps what was typed', async (_what, user, pw, title) => {
    const rig = openAuth({ url: server.url, code: 'hoasen' });
    await signIn(user, pw);
    expect(await screen.findByText(title)).toBeTruthy();
    expect((screen.getByLabelText('Mật khẩu') as HTMLInputElement).value).toBe(pw);
    expect(rig.path()).toBe('/dang-nhap');
    expect(rig.tokens).toEqual([]);
  });

  it('tells an adult the school’s web address', async () => {
    openAuth({ url: server.url, code: 'hoasen' });
    await signIn('gv.lan', 'LanDay2024x');
    expect(await screen.findByText('Giáo viên dùng Moravine trên trình duyệt: https://hoasen.moravine.test')).toBeTruthy();
  });

  it('focuses the password after wrong credentials', async () => {
    openAuth({ url: server.url, code: 'hoasen' });
    await signIn('an.nguyen', 'sai-mat-khau');
    await screen.findByText('Mã trường, tên đăng nhập hoặc mật khẩu chưa đúng.');
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText('Mật khẩu')));
  });

  it('a slip password goes to the first password with the ticket and the slip in memory only', async () => {
    const logged: unknown[] = [];
    const spies = (['log', 'info', 'warn', 'error', 'debug'] as const).map((m) =>
      vi.spyOn(console, m).mockImplementation((...a: unknown[]) => void logged.push(a)),
    );
    const rig = openAuth({ url: server.url, code: 'hoasen' });
    await signIn('dung.vo', 'phieu-dung-7');
    expect(await rig.left('/dang-nhap')).toBe('/doi-mat-khau');
    spies.forEach((s) => s.mockRestore());
    const stored = JSON.stringify([...rig.recent.entries(), ...Object.entries(localStorage), ...Object.entries(sessionStorage)]);
    expect(stored).not.toContain('phieu-dung-7');
    expect(JSON.stringify(logged.map(String))).not.toContain('phieu-dung-7');
    const p = useClassroom.getState().pending!;
    expect(p).toMatchObject({ fullName: 'Võ Tiến Dũng', kind: 'STUDENT', slipPassword: 'phieu-dung-7', username: 'dung.vo' });
    expect(p.ticket).toBeTruthy();
    expect(rig.tokens).toEqual([]);
    expect(useClassroom.getState().draftUsername).toBe('dung.vo');
    useClassroom.getState().reset();
    expect(useClassroom.getState().pending).toBeNull();
  });

  it('a full account goes to the device list', async () => {
    const rig = openAuth({ url: server.url, code: 'hoasen' });
    await signIn('chi.le', 'chi12345');
    expect(await rig.left('/dang-nhap')).toBe('/thiet-bi');
    expect(useClassroom.getState().deviceLimit?.others.length).toBeGreaterThan(0);
  });
});

describe('faults that are not a sign-in', () => {
  it('a token the keychain refuses is a keyring fault with a retry, not a bounce', async () => {
    const rig = openAuth({
      url: server.url,
      code: 'hoasen',
      setToken: async () => {
        throw KEYRING_REFUSED;
      },
    });
    await signIn('an.nguyen', 'an123456');
    expect(await screen.findByText('Chuỗi khoá của máy chưa được mở khoá')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Thử lại' })).toBeTruthy();
    expect(rig.path()).toBe('/dang-nhap');
  });

  it.each([
    [KEYRING_REFUSED, 'Chuỗi khoá của máy chưa được mở khoá', /Bấm Thử lại rồi gõ mật khẩu máy tính/],
    [KEYRING_ABSENT, 'Máy này chưa có chuỗi khoá để giữ đăng nhập', /bật chuỗi khoá trên máy này/],
    ['org.freedesktop.DBus.Error.NoReply', 'Chuỗi khoá của máy chưa dùng được', /báo bộ phận hỗ trợ/],
  ])('a device key the keychain does not give (%s) is said as such, nothing is sent, and Thử lại signs in', async (answer, title, text) => {
    let keyring: 'closed' | 'open' = 'closed';
    const rig = openAuth({
      url: server.url,
      code: 'hoasen',
      readDeviceKey: async () => {
        if (keyring === 'closed') throw answer;
        return 'dev-auth-test';
      },
    });
    const u = await signIn('an.nguyen', 'an123456');
    expect(await screen.findByText(title)).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByText(/mạng|X-Moravine-Device/)).toBeNull();
    expect(await ops('ClassroomLogin')).toEqual([]);
    keyring = 'open';
    await u.click(screen.getByRole('button', { name: 'Thử lại' }));
    await rig.left('/dang-nhap');
    expect(rig.tokens).toHaveLength(1);
  });

  it('a network failure says so and offers a retry that signs in', async () => {
    const rig = openAuth({ url: server.url, code: 'hoasen' });
    await screen.findByLabelText('Tên đăng nhập');
    rig.network.down = true;
    const u = await signIn('an.nguyen', 'an123456');
    expect(await screen.findByText('Chưa kết nối được — kiểm tra mạng rồi bấm Thử lại.')).toBeTruthy();
    expect(screen.getByText('Chữ bạn đã gõ vẫn còn nguyên.')).toBeTruthy();
    rig.network.down = false;
    await u.click(screen.getByRole('button', { name: 'Thử lại' }));
    expect(await rig.left('/dang-nhap')).toBe('/');
  });

  it('shows a refusal’s message as text, never as markup', async () => {
    await control(server, 'fault', {
      kind: 'gql-refusal',
      operation: 'ClassroomLogin',
      code: 'FORBIDDEN',
      message: '<img src=x onerror=alert(1)>Bị chặn',
    });
    const { container } = (() => {
      openAuth({ url: server.url, code: 'hoasen' });
      return { container: document.body };
    })();
    await signIn('an.nguyen', 'an123456');
    expect(await screen.findByText('<img src=x onerror=alert(1)>Bị chặn')).toBeTruthy();
    expect(container.querySelector('img[src="x"]')).toBeNull();
  });
});

describe('the sign-out reason', () => {
  it('is shown until the next attempt, which clears it at once', async () => {
    useClassroom.getState().setSignedOut('USER_CHOICE');
    openAuth({ url: server.url, code: 'hoasen' });
    expect(await screen.findByText('Máy này đã bị đăng xuất vì tài khoản vừa đăng nhập ở máy khác')).toBeTruthy();
    await signIn('an.nguyen', 'sai-mat-khau');
    expect(useClassroom.getState().signedOut).toBeNull();
    await screen.findByText('Mã trường, tên đăng nhập hoặc mật khẩu chưa đúng.');
    expect(screen.queryByText('Máy này đã bị đăng xuất vì tài khoản vừa đăng nhập ở máy khác')).toBeNull();
  });

  it('gives way to the expired device-choice notice', async () => {
    useClassroom.getState().setSignedOut('LOCKED');
    useClassroom.getState().setNotice('deviceExpired');
    openAuth({ url: server.url, code: 'hoasen' });
    expect(await screen.findByText('Đã hết 5 phút để chọn máy đăng xuất — đăng nhập lại để chọn lại.')).toBeTruthy();
    expect(screen.queryByText('Tài khoản đang tạm khoá. Nhờ nhà trường hỗ trợ để mở lại.')).toBeNull();
  });
});
