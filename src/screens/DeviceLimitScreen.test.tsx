// @vitest-environment jsdom
// The device limit against the test school server, reached by signing in
// on a device too many.

import { beforeEach, describe, expect, it } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useClassroom } from '../app/store';
import { control } from '../../test-server/src/testing/control';
import { useSpawnedSchool } from './school-rig';
import { createApolloClient } from '../app/apollo';
import { LOGIN, RESOLVE_DEVICE_LIMIT } from '../api';
import { openAuth, type AuthRig } from './auth-harness';

/** Another device of Chi's signing in and taking the place of `label`. */
async function takesPlace(key: string, label: string) {
  const client = createApolloClient({ uri: `${server.url}/edu/graphql`, fetch, token: async () => null, deviceKey: async () => key });
  const input = { username: 'chi.le', password: 'chi12345', schoolCode: 'hoasen', surface: 'CLASSROOM' as const, client: 'APP' as const, device: { label: key, platform: 'WINDOWS' as const } };
  const dl = (await client.mutate({ mutation: LOGIN, variables: { input } })).data!.login.deviceLimit!;
  const id = dl.others.find((d) => d.label === label)!.id;
  const r = await client.mutate({ mutation: RESOLVE_DEVICE_LIMIT, variables: { ticket: dl.ticket, deviceId: id } });
  expect(r.data?.resolveDeviceLimit.status).toBe('OK');
}

const server = useSpawnedSchool();
beforeEach(() => {
  useClassroom.getState().reset();
  useClassroom.getState().setNotice(null);
});

async function toDevices(): Promise<{ rig: AuthRig; u: ReturnType<typeof userEvent.setup> }> {
  const rig = openAuth({ url: server.url, code: 'hoasen', deviceKey: 'dev-chi-new' });
  const u = userEvent.setup();
  await u.type(await screen.findByLabelText('Tên đăng nhập'), 'chi.le');
  await u.type(screen.getByLabelText('Mật khẩu'), 'chi12345');
  await u.click(screen.getByRole('button', { name: 'Đăng nhập' }));
  expect(await rig.left('/dang-nhap')).toBe('/thiet-bi');
  return { rig, u };
}

const submit = () => screen.getByRole('button', { name: 'Đăng xuất máy đã chọn và tiếp tục' });

describe('the device limit', () => {
  it('without a device list goes to sign-in', async () => {
    const rig = openAuth({ url: server.url, at: '/thiet-bi' });
    await waitFor(() => expect(rig.path()).toBe('/dang-nhap'));
  });

  it('lists the other devices after this one, asks for a choice, and signs the chosen one out', async () => {
    const { rig, u } = await toDevices();
    const n = useClassroom.getState().deviceLimit!.others.length;
    expect(await screen.findByRole('heading', { name: `Tài khoản của bạn đang mở trên ${n} máy khác` })).toBeTruthy();
    const group = screen.getByRole('radiogroup', { name: 'Chọn máy để đăng xuất' });
    expect(within(group).getByText('Máy bạn đang cầm')).toBeTruthy();
    const radios = within(group).getAllByRole('radio');
    expect(radios).toHaveLength(n);
    expect(radios.some((r) => (r as HTMLInputElement).checked)).toBe(false);

    await u.click(submit());
    expect(screen.getByText('Chọn một máy ở trên trước.')).toBeTruthy();
    expect(document.activeElement).toBe(radios[0]);

    await u.click(radios[0]!);
    await u.click(submit());
    expect(await rig.left('/thiet-bi')).toBe('/');
    expect(rig.tokens).toHaveLength(1);
    expect(useClassroom.getState().deviceLimit).toBeNull();
  });

  it('an expired ticket goes back to sign-in with its notice', async () => {
    const { rig, u } = await toDevices();
    await control(server, 'clock', { advanceMs: 5 * 60_000 + 1 });
    await u.click(screen.getAllByRole('radio')[0]!);
    await u.click(submit());
    expect(await rig.left('/thiet-bi')).toBe('/dang-nhap');
    expect(await screen.findByText('Đã hết 5 phút để chọn máy đăng xuất — đăng nhập lại để chọn lại.')).toBeTruthy();
  });

  it('a failure keeps the choice', async () => {
    const { rig, u } = await toDevices();
    const radio = screen.getAllByRole('radio')[0] as HTMLInputElement;
    await u.click(radio);
    rig.network.down = true;
    await u.click(submit());
    expect(await screen.findByText('Chưa đăng xuất được máy đó. Kiểm tra mạng rồi thử lại.')).toBeTruthy();
    expect((screen.getAllByRole('radio')[0] as HTMLInputElement).checked).toBe(true);
    expect(rig.path()).toBe('/thiet-bi');
  });

  it('a list that changed meanwhile is replaced and the choice cleared', async () => {
    const { rig, u } = await toDevices();
    await takesPlace('dev-b', 'Máy tính ở nhà');
    await takesPlace('dev-c', 'iPad của Chi');
    await u.click(screen.getByRole('radio', { name: /iPad của Chi/ }));
    await u.click(submit());
    expect(await screen.findByText('Danh sách máy vừa thay đổi — chọn lại một máy.')).toBeTruthy();
    const radios = screen.getAllByRole('radio') as HTMLInputElement[];
    expect(radios.map((r) => r.checked)).toEqual([false, false]);
    expect(screen.getByRole('radio', { name: /dev-b/ })).toBeTruthy();
    expect(rig.path()).toBe('/thiet-bi');
  });

  it('going back drops the list without signing anything out', async () => {
    const { rig, u } = await toDevices();
    await u.click(screen.getByRole('button', { name: 'Không, quay lại' }));
    expect(await rig.left('/thiet-bi')).toBe('/dang-nhap');
    expect(useClassroom.getState().deviceLimit).toBeNull();
    expect(rig.tokens).toEqual([]);
  });
});
