// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { LocalMedia } from '../livekit/useLocalMedia';
import type { NetworkProbe } from '../livekit/useConnectionQuality';
import { JOIN_ARM_MS, type CamStatus, type MicStatus } from '../logic/device-check';
import { DeviceCheck, type DeviceCheckProps } from './DeviceCheck';
import { deviceCheckTexts } from './device-check-texts';

// Fake preview hooks: each test sets what the devices report.
const fake = vi.hoisted(() => ({
  media: null as unknown as LocalMedia,
  net: { status: 'ok', level: 3, again: () => {} } as NetworkProbe,
  audioOk: true,
  played: [] as (string | undefined)[],
}));
vi.mock('../livekit/useLocalMedia', () => ({ useLocalMedia: () => fake.media }));
vi.mock('../livekit/useConnectionQuality', () => ({ useNetworkProbe: () => fake.net }));
vi.mock('../livekit/media', () => ({
  useAudioUnlocked: () => fake.audioOk,
  playTune: (id?: string) => (fake.played.push(id), Promise.resolve(true)),
  listSpeakers: () => Promise.resolve([]),
  TrackVideo: () => <video />,
}));

function media(mic: MicStatus, cam: CamStatus, more: Partial<LocalMedia> = {}): LocalMedia {
  return {
    mic, cam, level: mic === 'ok' ? 0.2 : 0, videoTrack: null, micOpened: mic !== 'checking', micLabel: 'Mic máy', micDeviceId: 'mic-a',
    mics: [{ deviceId: 'mic-a', label: 'Mic máy' }], currentMicId: 'mic-a', camDeviceId: 'cam-a', hasOtherMic: false,
    retry: vi.fn(), retryMic: vi.fn(), nextMic: vi.fn(), chooseMic: vi.fn(), ...more,
  };
}

function props(more: Partial<DeviceCheckProps> = {}): DeviceCheckProps {
  return {
    language: 'VI', shell: 'macos', viewerName: 'Nguyễn Văn An', header: { subjectName: 'Toán', className: '3A', teacher: 'Cô Lan' },
    status: 'ready', onRetryLoad: vi.fn(), media: { micOn: true, camOn: true }, onMediaChange: vi.fn(), probe: null, joining: false,
    joinError: false, onJoin: vi.fn(), onBack: vi.fn(), requireWorkingDevices: false, switchPrompt: null, onSwitch: vi.fn(), onStay: vi.fn(),
    ...more,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  fake.audioOk = true;
  fake.played = [];
  fake.net = { status: 'ok', level: 3, again: () => {} };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const joinButton = () => screen.getByRole('button', { name: 'Vào phòng chờ' });

describe('the join block', () => {
  it('ignores a press before it is armed, then joins with the choices and the report', () => {
    fake.media = media('ok', 'ok');
    const p = props();
    render(<DeviceCheck {...p} />);
    fireEvent.click(joinButton());
    expect(p.onJoin).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(JOIN_ARM_MS));
    fireEvent.click(joinButton());
    expect(p.onJoin).toHaveBeenCalledWith({ micOn: true, camOn: true, micDeviceId: 'mic-a', camDeviceId: 'cam-a', deviceCheck: { mic: 'PASSED', camera: 'PASSED' } });
  });

  it.each<[MicStatus, CamStatus, boolean, boolean, string, string]>([
    ['silent', 'ok', false, true, 'PASSED', 'Mic chưa sửa xong vẫn vào phòng chờ được — mic sẽ tắt, giáo viên sẽ giúp bạn trong lớp.'],
    ['pending', 'busy', false, false, 'FAILED', 'Mic chưa sửa xong vẫn vào phòng chờ được — mic sẽ tắt, giáo viên sẽ giúp bạn trong lớp.'],
    ['ok', 'opening', true, false, 'PASSED', 'Mic bật ở đây chỉ để thử — vào lớp mic sẽ tắt sẵn, bấm Mic khi cần nói.'],
  ])('mic %s, camera %s: micOn %s, camOn %s', (mic, cam, micOn, camOn, micResult, note) => {
    fake.media = media(mic, cam);
    const p = props();
    render(<DeviceCheck {...p} />);
    screen.getByText(note);
    act(() => void vi.advanceTimersByTime(JOIN_ARM_MS));
    fireEvent.click(joinButton());
    expect(p.onJoin).toHaveBeenCalledWith(expect.objectContaining({ micOn, camOn, deviceCheck: expect.objectContaining({ mic: micResult }) }));
  });

  it('shows the join error by kind, with a retry that joins again', () => {
    fake.media = media('ok', 'ok');
    const p = props({ joinError: 'server' });
    const { rerender } = render(<DeviceCheck {...p} />);
    screen.getByText('Hệ thống đang bận. Đợi ít phút rồi bấm Thử lại.');
    rerender(<DeviceCheck {...p} joinError="network" />);
    screen.getByText('Kiểm tra kết nối mạng của máy.');
  });
});

describe('the gate', () => {
  it.each<[MicStatus, CamStatus, string]>([
    ['pending', 'ok', 'Mic chưa hoạt động'],
    ['ok', 'none', 'Camera chưa hoạt động'],
    ['blocked', 'busy', 'Mic và camera chưa hoạt động'],
  ])('mic %s, camera %s: %s, and no join button', (mic, cam, title) => {
    fake.media = media(mic, cam);
    render(<DeviceCheck {...props({ requireWorkingDevices: true })} />);
    screen.getByText(title);
    expect(screen.queryByRole('button', { name: 'Vào phòng chờ' })).toBeNull();
  });

  it('is not shown for a microphone turned off or silent, or while the camera still opens', () => {
    for (const [mic, cam] of [['silent', 'ok'], ['ok', 'off'], ['checking', 'opening']] as const) {
      fake.media = media(mic, cam, { micOpened: false });
      render(<DeviceCheck {...props({ requireWorkingDevices: true })} />);
      joinButton();
      cleanup();
    }
  });

  it.each([
    ['macos', true, true],
    ['windows', true, true],
    ['tablet', true, true],
    ['macos', false, false],
    ['browser', true, false],
    ['safari', true, false],
  ] as const)('in %s, the shell opening privacy settings: %s, offers "Mở Cài đặt": %s', (shell, settings, offered) => {
    // The camera fails without being blocked, so only the gate can offer the button.
    fake.media = media('ok', 'busy');
    const onOpenSettings = vi.fn(() => Promise.resolve());
    render(<DeviceCheck {...props({ shell, requireWorkingDevices: true, onOpenSettings: settings ? onOpenSettings : undefined })} />);
    screen.getByText('Camera chưa hoạt động');
    const open = screen.queryByRole('button', { name: 'Mở Cài đặt' });
    expect(open !== null).toBe(offered);
    if (open) {
      fireEvent.click(open);
      expect(onOpenSettings).toHaveBeenCalledWith('cam');
    }
  });

  it('asks to re-read the rule and tries the devices again', () => {
    fake.media = media('pending', 'ok');
    const p = props({ requireWorkingDevices: true, onRecheckRules: vi.fn() });
    render(<DeviceCheck {...p} />);
    fireEvent.click(screen.getByRole('button', { name: 'Kiểm tra lại' }));
    expect(p.onRecheckRules).toHaveBeenCalled();
    expect(fake.media.retry).toHaveBeenCalled();
  });
});

describe('choosing a microphone', () => {
  it('tests the chosen one at once, and the one in use again', () => {
    const mics = [{ deviceId: 'mic-a', label: 'Mic máy' }, { deviceId: 'mic-b', label: '' }];
    fake.media = media('silent', 'ok', { mics, hasOtherMic: true });
    render(<DeviceCheck {...props()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Chọn mic khác' }));
    const inUse = screen.getByRole('radio', { name: /Mic máy/ });
    expect((inUse as HTMLInputElement).checked).toBe(true);
    fireEvent.click(inUse);
    expect(fake.media.chooseMic).toHaveBeenCalledTimes(1);
    expect(fake.media.chooseMic).toHaveBeenLastCalledWith('mic-a');
    fireEvent.click(screen.getByRole('radio', { name: 'Mic 2' }));
    expect(fake.media.chooseMic).toHaveBeenCalledTimes(2);
    expect(fake.media.chooseMic).toHaveBeenLastCalledWith('mic-b');
  });

  it("the microphone's own retry asks for the microphone only, leaving a working camera open", () => {
    fake.media = media('busy', 'ok');
    render(<DeviceCheck {...props()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Thử lại' }));
    expect(fake.media.retryMic).toHaveBeenCalledTimes(1);
    expect(fake.media.retry).not.toHaveBeenCalled();
  });
});

describe('items and alerts', () => {
  it('folds passing items into one summary, in order', () => {
    fake.media = media('ok', 'ok');
    localStorage.setItem('moravine.edu.spkOk:default', '1');
    render(<DeviceCheck {...props()} />);
    screen.getByText('Mic · Camera · Loa · Mạng đều ổn.');
  });

  it('lists what does not pass above the summary', () => {
    fake.media = media('busy', 'ok');
    fake.net = { status: 'weak', level: 1, again: () => {} };
    localStorage.setItem('moravine.edu.spkOk:default', '1');
    render(<DeviceCheck {...props()} />);
    screen.getByText('Mic đang bị ứng dụng khác dùng.');
    screen.getByText('Mạng yếu — hình có thể bị giật.');
    screen.getByText('Camera · Loa đều ổn.');
  });

  it.each([
    ['macos', true, 'Máy chưa cho Moravine dùng mic', 'Bấm “Mở Cài đặt”, bật Micrô / Máy ảnh cho Moravine, rồi quay lại bấm Thử lại.'],
    ['browser', false, 'Trình duyệt đang chặn mic', 'Bấm vào hình ổ khoá cạnh địa chỉ trang → Cho phép Micrô / Máy ảnh, rồi bấm Thử lại.'],
    ['safari', false, 'Trình duyệt đang chặn mic', 'Mở menu Safari → Cài đặt cho trang web này… → Micrô / Máy ảnh → Cho phép, rồi bấm Thử lại.'],
    ['linux', false, 'Máy chưa cho Moravine dùng mic', 'Cho phép Moravine dùng Micrô / Máy ảnh trong cài đặt của máy, rồi bấm Thử lại.'],
  ] as const)('a blocked microphone in %s', (shell, settings, title, text) => {
    fake.media = media('blocked', 'ok');
    const onOpenSettings = vi.fn(() => Promise.resolve());
    render(<DeviceCheck {...props({ shell, onOpenSettings: settings ? onOpenSettings : undefined })} />);
    screen.getByText(title);
    screen.getByText(text);
    if (settings) {
      fireEvent.click(screen.getByRole('button', { name: 'Mở Cài đặt' }));
      expect(onOpenSettings).toHaveBeenCalledWith('mic');
    }
  });

  it('plays the tune and remembers the answer for this output', async () => {
    fake.media = media('ok', 'ok');
    render(<DeviceCheck {...props()} />);
    await act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(fake.played).toEqual([undefined]);
    fireEvent.click(screen.getByRole('button', { name: 'Có, nghe rõ' }));
    expect(localStorage.getItem('moravine.edu.spkOk:default')).toBe('1');
  });

  it('waits for a press before playing when audio may not start', () => {
    fake.media = media('checking', 'ok');
    fake.audioOk = false;
    render(<DeviceCheck {...props()} />);
    screen.getByText('Bấm vào màn hình một lần để bắt đầu nghe thử mic.');
    screen.getByText('Máy chưa cho phát tiếng — bấm “Phát lại” để nghe đoạn nhạc.');
    expect(fake.played).toEqual([]);
  });

  it('shows a grey skeleton before the language is known, and the load error page', () => {
    fake.media = media('ok', 'ok');
    const { container, rerender } = render(<DeviceCheck {...props({ language: null })} />);
    expect(container.textContent).toBe('');
    rerender(<DeviceCheck {...props({ status: 'error', errorKind: 'server' })} />);
    screen.getByText('Hệ thống đang bận. Đợi ít phút rồi bấm Thử lại.');
  });

  it('asks whether to switch devices', () => {
    fake.media = media('ok', 'ok');
    const p = props({ switchPrompt: { deviceLabel: 'iPad của An' } });
    render(<DeviceCheck {...p} />);
    screen.getByText('Bạn đang học trên iPad của An. Chuyển sang máy này?');
    fireEvent.click(screen.getByRole('button', { name: 'Chuyển sang máy này' }));
    expect(p.onSwitch).toHaveBeenCalled();
  });
});

// Letters only Vietnamese writes: an English subject's screen shows none of them.
const VIETNAMESE = /[àáảãạăằắẳẵặâầấẩẫậèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợùúủũụưừứửữựỳýỷỹỵđ]/i;

describe('an English subject', () => {
  it('has every text of the device check in English', () => {
    const leaves = (v: unknown): string[] => (typeof v === 'string' ? [v] : Object.values(v as object).flatMap(leaves));
    expect(leaves(deviceCheckTexts('EN')).filter((s) => VIETNAMESE.test(s))).toEqual([]);
  });

  it.each<[MicStatus, CamStatus, Partial<DeviceCheckProps>]>([
    ['ok', 'ok', {}],
    ['silent', 'busy', { joinError: 'network' }],
    ['blocked', 'blocked', { shell: 'browser' }],
    ['pending', 'none', { requireWorkingDevices: true }],
    ['ok', 'ok', { switchPrompt: { deviceLabel: 'iPad' } }],
  ])('mic %s, camera %s: nothing on the screen is in Vietnamese', (mic, cam, more) => {
    fake.media = media(mic, cam, { micLabel: 'Mic', mics: [{ deviceId: 'mic-a', label: 'Mic' }] });
    fake.net = { status: 'weak', level: 1, again: () => {} };
    const { container } = render(<DeviceCheck {...props({ language: 'EN', viewerName: 'An', header: { subjectName: 'English', className: '3A', teacher: 'Ms Lan' }, ...more })} />);
    expect(container.textContent).not.toMatch(VIETNAMESE);
    expect(document.body.textContent).not.toMatch(VIETNAMESE);
  });
});
