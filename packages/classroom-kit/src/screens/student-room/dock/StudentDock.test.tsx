// @vitest-environment jsdom
// The dock in the room screen over the recording media room: what each age
// band and class level gets, the media buttons following the real tracks,
// the locked mic and its quiet return after a turn, the "allowed" bubble,
// leave under a focus lock, the arrow keys of the bar, the own shortcuts
// (stopped while the palette is open: every key in its search box stays
// there) and the palette running the same handlers.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { roomPropsFixture, type RoomPropsOverrides } from '../../../room/props-fixture';
import type { StudentRoomSlots } from '../../../room/props';
import { useFakeRooms, settle, advance } from '../../room-screen-fixture';
import { StudentRoom } from '../../StudentRoom';
import { StudentDock } from './StudentDock';

vi.mock('../../../livekit/room-factory', () => import('../../room-screen-fixture').then((m) => m.fakeRoomFactory));

const room = useFakeRooms({ clearStorage: true });

const slots: StudentRoomSlots = {
  dock: ({ dock }) => <StudentDock {...dock} inShell={false} />,
  overlay: () => <input aria-label="Nhắn cả lớp" />,
};

const mount = async (o: RoomPropsOverrides = {}) => {
  const props = { onMediaChange: vi.fn<(m: { micOn: boolean; camOn: boolean }) => void>(), onRaise: vi.fn(), onLower: vi.fn() };
  Object.assign(props, o);
  const view = render(<StudentRoom {...roomPropsFixture({ ...o, ...props, slots })} />);
  await settle();
  return { view, ...props };
};
const dock = () => document.querySelector<HTMLElement>('[data-part="student-dock"]')!;
const button = (part: string) => document.querySelector<HTMLButtonElement>(`button[data-part="${part}"], [data-part="${part}"] button`)!;
const press = (key: string, mods: KeyboardEventInit = {}, target: Element = document.body) =>
  act(() => void fireEvent.keyDown(target, { key, bubbles: true, cancelable: true, ...mods }));

describe('the dock by age band and class level', () => {
  // band, class level, media words shown, key hints, leave's name
  it.each([
    ['LITTLE', 'G1_2', true, false, 'Ra khỏi lớp'],
    ['KID', 'G3_5', true, true, 'Rời lớp'],
    ['TEEN', 'G6_12', false, true, 'Rời lớp'],
    ['SENIOR', 'G6_12', false, true, 'Rời lớp'],
    [undefined, 'G3_5', true, true, 'Rời lớp'],
  ] as const)('%s at %s', async (ageBand, level, words, keys, leave) => {
    await mount({ ageBand, board: { level } });
    const mic = button('dock-mic');
    expect(dock().querySelector('[role="toolbar"]')?.getAttribute('aria-label')).toBe('Thanh công cụ');
    expect(mic.getAttribute('aria-label')).toBe('Mic');
    expect(button('dock-cam').getAttribute('aria-label')).toBe('Camera');
    expect(!!mic.querySelector('.room-tool-label')).toBe(words);
    expect(mic.getAttribute('aria-keyshortcuts')).toBe(keys ? 'Control+Shift+M' : null);
    if (words) expect(mic.title).toBe(keys ? 'Mic · Ctrl Shift M' : '');
    else expect(mic.closest('.room-tip-anchor')?.querySelector('[role="tooltip"]')?.textContent).toBe('Mic: đang tắt · Ctrl Shift M');
    expect(button('leave').getAttribute('aria-label')).toBe(leave);
    // Without classmates in the room, no classmates toggle; without chat, no message button.
    expect(dock().querySelector('[data-part="dock-classmates"]')).toBeNull();
    expect(dock().querySelector('[data-part="dock-message"]')).toBeNull();
  });

  it('the classmates toggle once a classmate is in, flipping the stored choice; hidden under a focus lock', async () => {
    room.fakes.prepare = (r) => {
      r.join('u-gv-lan', 'Cô Lan');
      r.join('u-binh', 'Bình');
    };
    const { view } = await mount({ ageBand: 'KID' });
    const toggle = () => document.querySelector<HTMLButtonElement>('[data-part="dock-classmates"]');
    expect(toggle()?.getAttribute('aria-label')).toBe('Xem cả lớp');
    act(() => toggle()!.click());
    expect(toggle()?.getAttribute('aria-label')).toBe('Ẩn các bạn');
    expect(localStorage.getItem('moravine.peerCams.v2')).toBe('1');
    view.rerender(<StudentRoom {...roomPropsFixture({ ageBand: 'KID', focus: 'on', slots })} />);
    await settle();
    expect(toggle()).toBeNull();
  });

  it("the young bands' message button while there is chat, with the unread count", async () => {
    const toggle = vi.fn();
    await mount({ ageBand: 'LITTLE', actions: { chat: { open: false, toggle, classChatOn: false, directFromOthers: true, unread: 2 } } });
    const msg = document.querySelector<HTMLButtonElement>('[data-part="dock-message"]')!;
    expect(msg.getAttribute('aria-label')).toBe('Nhắn tin · 2 tin chưa đọc');
    act(() => msg.click());
    expect(toggle).toHaveBeenCalledTimes(1);
  });
});

describe('the media buttons', () => {
  it('the camera follows the real track; the mic starts off as wished; a press asks for the mic', async () => {
    const { onMediaChange } = await mount({ ageBand: 'KID', media: { micOn: false, camOn: true } });
    expect(document.querySelector('[data-part="dock-cam"]')?.getAttribute('data-state')).toBe('on');
    expect(document.querySelector('[data-part="dock-mic"]')?.getAttribute('data-state')).toBe('off');
    act(() => button('dock-mic').click());
    expect(onMediaChange).toHaveBeenCalledWith({ micOn: true, camOn: true });
  });

  it('a camera that never starts: "Đang bật…", the allow band after 2 s', async () => {
    room.fakes.prepare = (r) => {
      r.join('u-gv-lan', 'Cô Lan');
      r.localParticipant.answer = () => new Promise(() => {});
    };
    vi.useFakeTimers();
    await mount({ ageBand: 'KID', media: { micOn: false, camOn: true } });
    const cam = () => document.querySelector<HTMLElement>('[data-part="dock-cam"]')!;
    expect(cam().dataset.state).toBe('busy');
    expect(cam().textContent).toContain('Đang bật…');
    expect(document.querySelector('[data-part="perm-hint"]')).toBeNull();
    await act(async () => void vi.advanceTimersByTime(2_000));
    expect(document.querySelector('[data-part="perm-hint"]')?.textContent).toBe('Máy hỏi quyền thì bấm Cho phép nhé');
  });

  it('a locked mic: named locked, the bubble for 4 s and again on each press; ⌘⇧M does nothing', async () => {
    vi.useFakeTimers();
    const { onMediaChange } = await mount({ ageBand: 'KID', mic: { myMic: 'LOCKED' } });
    const bubble = () => document.querySelector('[data-part="mic-locked"]')?.textContent ?? null;
    expect(button('dock-mic').getAttribute('aria-label')).toBe('Mic đang khoá');
    expect(button('dock-mic').getAttribute('aria-disabled')).toBe('true');
    expect(bubble()).toBe('Giáo viên đang tạm khoá mic');
    await act(async () => void vi.advanceTimersByTime(4_000));
    expect(bubble()).toBeNull();
    act(() => button('dock-mic').click());
    expect(bubble()).toBe('Giáo viên đang tạm khoá mic');
    await press('M', { ctrlKey: true, shiftKey: true });
    expect(onMediaChange).not.toHaveBeenCalled();
  });
});

describe('leaving under a focus lock', () => {
  it('the hint with a raise button instead of the dialog; the raise closes it', async () => {
    const { onRaise } = await mount({ ageBand: 'KID', focus: 'on' });
    act(() => button('leave').click());
    expect(screen.queryByRole('dialog')).toBeNull();
    const hint = document.querySelector('[data-part="leave-blocked"]')!;
    expect(hint.textContent).toContain('Giáo viên đang bật tập trung — hết giờ bạn mới rời lớp được.');
    act(() => screen.getByRole('button', { name: 'Giơ tay' }).click());
    expect(onRaise).toHaveBeenCalledTimes(1);
    expect(document.querySelector('[data-part="leave-blocked"]')).toBeNull();
  });

  it('outside the lock the leave dialog asks', async () => {
    await mount({ ageBand: 'KID' });
    act(() => button('leave').click());
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});

describe('own shortcuts', () => {
  const field = () => screen.getByLabelText('Nhắn cả lớp');
  // key, modifiers, typed in the chat field, what happened
  it.each([
    ['M', { ctrlKey: true, shiftKey: true }, false, 'mic'],
    ['O', { ctrlKey: true, shiftKey: true }, false, 'cam'],
    ['H', { ctrlKey: true, shiftKey: true }, false, 'hand'],
    ['M', { ctrlKey: true, shiftKey: true }, true, 'mic'],
    ['C', { ctrlKey: true, shiftKey: true }, false, 'nothing'],
    ['?', { shiftKey: true }, false, 'sheet'],
    ['?', { shiftKey: true }, true, 'nothing'],
    ['m', {}, true, 'nothing'],
    ['k', { ctrlKey: true }, false, 'palette'],
    ['k', { ctrlKey: true }, true, 'palette'],
  ] as const)('%s %j in the field %s → %s', async (key, mods, inField, what) => {
    const { onMediaChange, onRaise } = await mount({ ageBand: 'TEEN' });
    const target = inField ? field() : document.body;
    if (inField) field().focus();
    await press(key, mods, target);
    const happened = [
      onMediaChange.mock.calls.some(([m]) => m.micOn) && 'mic',
      onMediaChange.mock.calls.some(([m]) => !m.camOn) && 'cam',
      onRaise.mock.calls.length > 0 && 'hand',
      screen.queryByRole('dialog', { name: 'Phím tắt' }) && 'sheet',
      screen.queryByRole('dialog', { name: 'Tìm nhanh' }) && 'palette',
    ].filter(Boolean);
    expect(happened).toEqual(what === 'nothing' ? [] : [what]);
  });

  it('the youngest band has no keys, palette or sheet', async () => {
    const { onMediaChange } = await mount({ ageBand: 'LITTLE' });
    await press('M', { ctrlKey: true, shiftKey: true });
    await press('k', { ctrlKey: true });
    await press('?', { shiftKey: true });
    expect(onMediaChange).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('under a focus lock ⌘⇧H still raises the hand; the palette has no leave', async () => {
    const { onRaise } = await mount({ ageBand: 'SENIOR', focus: 'on' });
    await press('H', { ctrlKey: true, shiftKey: true });
    expect(onRaise).toHaveBeenCalledTimes(1);
    await press('k', { ctrlKey: true });
    expect(screen.queryByRole('option', { name: /Rời lớp/ })).toBeNull();
  });

  it('the palette runs a command on the same path as the dock', async () => {
    const { onMediaChange } = await mount({ ageBand: 'KID', media: { micOn: false, camOn: true } });
    await press('k', { ctrlKey: true });
    const input = screen.getByRole('combobox');
    act(() => void fireEvent.change(input, { target: { value: 'tat cam' } }));
    act(() => void fireEvent.keyDown(input, { key: 'Enter' }));
    expect(onMediaChange).toHaveBeenCalledWith({ micOn: false, camOn: false });
    expect(screen.queryByRole('dialog', { name: 'Tìm nhanh' })).toBeNull();
  });
});

describe('the bar’s keys', () => {
  const items = () => [...document.querySelectorAll<HTMLButtonElement>('[role="toolbar"] button')].filter((b) => !b.closest('.room-bubble'));
  const named = (b: Element | null) => b?.getAttribute('aria-label') ?? b?.textContent ?? null;

  it('one tab stop; Left and Right go round the buttons, Home and End to the ends', async () => {
    await mount({ ageBand: 'TEEN' });
    const all = items();
    expect(all.filter((b) => b.tabIndex === 0).map(named)).toEqual(['Mic']);
    const mic = button('dock-mic');
    act(() => mic.focus());
    await press('ArrowRight', {}, mic);
    expect(named(document.activeElement)).toBe('Camera');
    expect(items().filter((b) => b.tabIndex === 0).map(named)).toEqual(['Camera']);
    await press('ArrowLeft', {}, document.activeElement!);
    await press('ArrowLeft', {}, document.activeElement!);
    expect(named(document.activeElement)).toBe('Rời lớp');
    await press('Home', {}, document.activeElement!);
    expect(named(document.activeElement)).toBe('Mic');
    await press('End', {}, document.activeElement!);
    expect(named(document.activeElement)).toBe('Rời lớp');
  });

  it('a bubble’s own button is not one of the bar’s', async () => {
    await mount({ ageBand: 'KID', focus: 'on' });
    act(() => button('leave').click());
    const raise = screen.getByRole('button', { name: 'Giơ tay' });
    expect(raise.closest('[role="toolbar"]')).not.toBeNull();
    expect(raise.getAttribute('tabindex')).toBeNull();
    act(() => raise.focus());
    await press('ArrowRight', {}, raise);
    expect(document.activeElement).toBe(raise);
  });
});

describe('the own shortcuts while the palette is open', () => {
  it.each(['M', 'O', 'H'])('Ctrl Shift %s in its search box stays there; the palette stays', async (key) => {
    const { onMediaChange, onRaise } = await mount({ ageBand: 'TEEN', media: { micOn: false, camOn: true } });
    await press('k', { ctrlKey: true });
    const input = screen.getByRole('combobox');
    await press(key, { ctrlKey: true, shiftKey: true }, input);
    expect(onMediaChange).not.toHaveBeenCalled();
    expect(onRaise).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog', { name: 'Tìm nhanh' })).not.toBeNull();
  });

  it('the palette’s own keys stay in it too', async () => {
    const { onMediaChange } = await mount({ ageBand: 'TEEN' });
    await press('k', { ctrlKey: true });
    await press('m', {}, screen.getByRole('combobox'));
    await press('?', { shiftKey: true }, screen.getByRole('combobox'));
    expect(onMediaChange).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog', { name: 'Phím tắt' })).toBeNull();
  });
});

describe('the teacher’s mic command at the mic button', () => {
    async function withMic(first: RoomPropsOverrides) {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    let last: RoomPropsOverrides = { ageBand: 'KID', ...first };
    const view = render(<StudentRoom {...roomPropsFixture({ ...last, slots })} />);
    await settle();
    return async (n: RoomPropsOverrides) => {
      last = { ...last, ...n };
      view.rerender(<StudentRoom {...roomPropsFixture({ ...last, slots })} />);
      await settle();
    };
  }
  const allowed = () => document.querySelector('[data-part="mic-allowed"]')?.textContent ?? null;
  const lockBubble = () => document.querySelector('[data-part="mic-locked"]')?.textContent ?? null;

  it('"allowed" points at the mic for its time', async () => {
    const set = await withMic({ mic: { myMic: 'FOLLOW_POLICY', micPolicyVersion: 1 } });
    await set({ mic: { myMic: 'ALLOWED', micPolicyVersion: 2 } });
    expect(allowed()).toBeNull();
    await advance(800);
    expect(allowed()).toBe('Cô Lan cho bạn bật mic');
    expect(document.querySelector('[data-part="mic-allowed"]')?.closest('.room-dock-media')?.querySelector('[data-part="dock-mic"]')).not.toBeNull();
    await advance(6_000);
    expect(allowed()).toBeNull();
  });

  it.each([
    ['a lock back from a turn’s end waits for a press', true, null],
    ['a lock of its own pops by itself', false, 'Giáo viên đang tạm khoá mic'],
  ])('%s', async (_, fromTurn, want) => {
    const set = await withMic({ mic: { myMic: 'ALLOWED', micPolicyVersion: 1 } });
    if (fromTurn) {
      await set({ speakEvent: { kind: 'invited', turnId: 't1', from: 'u-gv-lan', seq: 1 } });
      await set({ speakEvent: { kind: 'ended', turnId: 't1', seq: 2 } });
    }
    await set({ mic: { myMic: 'LOCKED', micPolicyVersion: 2 } });
    expect(button('dock-mic').getAttribute('aria-label')).toBe('Mic đang khoá');
    expect(lockBubble()).toBe(want);
    act(() => button('dock-mic').click());
    expect(lockBubble()).toBe('Giáo viên đang tạm khoá mic');
  });
});
