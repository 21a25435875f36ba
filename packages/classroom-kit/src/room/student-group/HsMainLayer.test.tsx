// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GroupTier } from '../../logic/group-tier';
import { GroupActionError } from '../groups/errors';
import type { HsGroupActions } from '../groups/room-groups';
import type { MyGroupView } from '../groups/types';
import { inGroup, myOf } from '../router/fake-group';
import { GroupRouter } from '../router/router';
import { HsMainLayer } from './HsMainLayer';
import { useHsGroup } from './use-hs-group';
import { useRouterState } from './use-router-state';

const T0 = Date.parse('2026-03-10T03:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();

/** A router over a server whose read the test sets; timers are vitest's fake ones. */
function world(first: MyGroupView | null) {
  let current = first;
  const fetch = vi.fn(async () => current);
  const router = new GroupRouter({
    fetchMyGroup: fetch,
    join: async () => ({ kind: 'MAIN', groupId: null }),
    castStore: { load: () => [], save: () => {} },
    spreadMs: 0,
    random: () => 0.5,
    timers: { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as number) },
    monotonic: () => Date.now(),
  });
  return { router, fetch, set: (v: MyGroupView | null) => void (current = v) };
}

function invited(sentBeforeReadS: number, over: Partial<MyGroupView> = {}): MyGroupView {
  return inGroup(3, 'g1', {
    entered: false, inviteKind: 'NEW', invitedAt: iso(T0 - sentBeforeReadS * 1000), serverNow: iso(T0),
    roomKind: 'MAIN', roomGroupId: null, ...over,
  });
}

const flushAll = () => act(async () => { for (let i = 0; i < 10; i++) await Promise.resolve(); });

async function mount(w: ReturnType<typeof world>, tier: GroupTier, actions: HsGroupActions, offline = false) {
  const toast = vi.fn();
  const el = (off: boolean) => <HsMainLayer router={w.router} groups={{ tier, actions, offline: off }} viewerId="me" toast={toast} now={() => Date.now()} />;
  const r = render(el(offline));
  w.router.start();
  await flushAll();
  return { toast, setOffline: (off: boolean) => r.rerender(el(off)) };
}

const left = () => Number(document.querySelector('[data-part="group-invite"]')?.getAttribute('data-left'));
const tick = (ms: number) => act(async () => { await vi.advanceTimersByTimeAsync(ms); });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(T0);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the invitation card', () => {
  it('freezes its number while offline and counts on from it when back', async () => {
    const w = world(invited(4));
    const onEnter = vi.fn(async () => invited(4, { entered: true, inviteKind: null }));
    const m = await mount(w, 'MIDDLE', { onEnter });
    expect(left()).toBe(6);
    expect(screen.getByText('Tự vào sau 6 giây')).toBeTruthy();
    m.setOffline(true);
    await tick(9_000);
    expect(left()).toBe(6);
    expect(onEnter).not.toHaveBeenCalled();
    m.setOffline(false);
    await tick(1_000);
    expect(left()).toBe(5);
    await tick(5_000);
    await flushAll();
    expect(onEnter).toHaveBeenCalledTimes(1);
    await tick(3_000);
    expect(onEnter).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['UPPER', 'the rejoin band', false],
    ['MIDDLE', 'entering at once', true],
  ] as const)('seen first 12 s after it was sent, %s gets %s', async (tier, _what, enters) => {
    const w = world(invited(12));
    const onEnter = vi.fn(async () => invited(12, { entered: true, inviteKind: null }));
    await mount(w, tier, { onEnter, onDecline: async () => null });
    await flushAll();
    expect(onEnter).toHaveBeenCalledTimes(enters ? 1 : 0);
    expect(!!document.querySelector('[data-part="group-rejoin"]')).toBe(!enters);
  });

  it('lets UPPER put it off: the rejoin band shows and the teacher sees the refusal', async () => {
    const w = world(invited(0));
    const onDecline = vi.fn(async () => invited(0, { declinedAt: iso(T0) }));
    await mount(w, 'UPPER', { onEnter: async () => null, onDecline });
    fireEvent.click(screen.getByRole('button', { name: 'Để sau — vào lúc khác từ lớp chính' }));
    await flushAll();
    expect(onDecline).toHaveBeenCalledTimes(1);
    expect(document.querySelector('[data-part="group-invite"]')).toBeNull();
    expect(screen.getByRole('button', { name: 'Vào lại nhóm' })).toBeTruthy();
  });

  it('an EARLY student enters by itself, but not while offline', async () => {
    const w = world(invited(0));
    const onEnter = vi.fn(async () => invited(0, { entered: true, inviteKind: null }));
    const m = await mount(w, 'EARLY', { onEnter }, true);
    await tick(15_000);
    expect(onEnter).not.toHaveBeenCalled();
    expect(document.querySelector('[data-part="group-invite"]')).toBeNull();
    m.setOffline(false);
    await flushAll();
    expect(onEnter).toHaveBeenCalledTimes(1);
  });

  it('a failed entry warns, puts the invitation off and reads again', async () => {
    const w = world(invited(0));
    const m = await mount(w, 'MIDDLE', { onEnter: async () => { throw new GroupActionError(null); } });
    const reads = w.fetch.mock.calls.length;
    fireEvent.click(screen.getByRole('button', { name: 'Vào nhóm ngay' }));
    await flushAll();
    expect(m.toast).toHaveBeenCalledWith(expect.objectContaining({ text: 'Chưa vào được nhóm. Kiểm tra mạng rồi thử lại.', kind: 'warn' }));
    expect(w.fetch.mock.calls.length).toBe(reads + 1);
    expect(document.querySelector('[data-part="group-invite"]')).toBeNull();
    expect(document.querySelector('[data-part="group-rejoin"]')).not.toBeNull();
  });
});

describe('the chooser', () => {
  const groups = (full: boolean) => [
    { id: 'g1', idx: 1, name: 'Nhóm Mây', members: full ? [{ id: 'a', fullName: 'Lê An' }, { id: 'b', fullName: 'Võ Bình' }] : [{ id: 'a', fullName: 'Lê An' }], full },
    { id: 'g2', idx: 2, name: 'Nhóm Gió', members: [], full: false },
  ];

  it('tells a full group apart and shows the new state after the re-read', async () => {
    const w = world(myOf({ version: 2, method: 'CHOOSE', chooseCap: 2, chooseGroups: groups(false) }));
    const onChoose = vi.fn(async () => {
      w.set(myOf({ version: 3, method: 'CHOOSE', chooseCap: 2, chooseGroups: groups(true) }));
      throw new GroupActionError('GROUP_FULL');
    });
    const m = await mount(w, 'UPPER', { onChoose });
    expect(screen.getByText('Chưa có bạn nào')).toBeTruthy();
    fireEvent.click(screen.getByText('Nhóm Mây').closest('button')!);
    await flushAll();
    expect(onChoose).toHaveBeenCalledWith('g1');
    expect(m.toast).toHaveBeenCalledWith(expect.objectContaining({ text: 'Nhóm đó vừa đủ chỗ. Bạn chọn nhóm khác nhé.' }));
    const g1 = screen.getByText('Nhóm Mây').closest('button')!;
    expect(g1.disabled).toBe(true);
    expect(screen.getAllByText('2/2').length).toBe(1);
    expect((screen.getByText('Nhóm Gió').closest('button') as HTMLButtonElement).disabled).toBe(false);
  });

  it('warns with the entry text on other errors', async () => {
    const w = world(myOf({ version: 2, chooseCap: 3, chooseGroups: groups(false) }));
    const m = await mount(w, 'UPPER', { onChoose: async () => { throw new GroupActionError(null); } });
    fireEvent.click(screen.getByText('Nhóm Gió').closest('button')!);
    await flushAll();
    expect(m.toast).toHaveBeenCalledWith(expect.objectContaining({ text: 'Chưa vào được nhóm. Kiểm tra mạng rồi thử lại.' }));
  });
});

describe('coming back from the group room', () => {
  const inside = (v: number, over: Partial<MyGroupView> = {}) => inGroup(v, 'g1', { entered: true, serverNow: iso(T0), ...over });

  it('shows the closing sheet for 5 s when the teacher calls the groups back', async () => {
    const w = world(inside(2));
    await mount(w, 'UPPER', { onEnter: async () => null });
    await act(async () => w.router.applyMy(inside(3, { returnAt: iso(T0 + 30_000) })));
    await act(async () => w.router.applyMy(inGroup(4, 'g1', { status: 'ENDED', entered: true })));
    expect(screen.getByText('Nhóm g1 · kết thúc')).toBeTruthy();
    expect(screen.getByText('Hết giờ làm nhóm')).toBeTruthy();
    await tick(4_999);
    expect(document.querySelector('[data-part="group-closing"]')).not.toBeNull();
    await tick(1);
    expect(document.querySelector('[data-part="group-closing"]')).toBeNull();
  });

  it('names the hand-in in school time and the stars since the group began', async () => {
    const w = world(inside(2, { endsAt: iso(T0 + 5 * 60_000), durationMinutes: 10 }));
    const starsSince = vi.fn(() => 2);
    const toast = vi.fn();
    render(<HsMainLayer router={w.router} groups={{ tier: 'EARLY', starsSince }} viewerId="me" toast={toast} now={() => Date.now()} />);
    w.router.start();
    await flushAll();
    await act(async () => w.router.applyMy(inGroup(4, 'g1', { status: 'ENDED', entered: true, submittedAt: '2026-03-10T03:05:00.000Z' })));
    expect(screen.getByText('Nhóm mình nộp bài rồi!')).toBeTruthy();
    expect(screen.getByText('Nộp lúc 10:05')).toBeTruthy();
    expect(screen.getByText('Bạn được tặng 2 sao lúc làm nhóm')).toBeTruthy();
    // The group began its 10 minutes 5 minutes before the first read.
    expect(starsSince).toHaveBeenCalledWith(T0 - 5 * 60_000);
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(document.querySelector('[data-part="group-closing"]')).toBeNull();
  });

  it.each([
    ['going back by oneself shows none', true, false],
    ['being called back shows it', false, true],
  ])('%s', async (_n, self, sheet) => {
    const w = world(inside(2, { returnAt: iso(T0 + 30_000) }));
    const back = inside(3, { entered: false, returnAt: iso(T0 + 30_000), roomKind: 'MAIN', roomGroupId: null });
    const onLeaveToMain = vi.fn(async () => back);
    const toast = vi.fn();
    const { result } = renderHook(() =>
      useHsGroup({ router: w.router, my: useRouterState(w.router).my, tier: 'UPPER', offline: false, actions: { onLeaveToMain }, toast, now: () => Date.now() }),
    );
    w.router.start();
    await flushAll();
    await act(async () => {
      if (self) result.current.toMain!();
      else w.router.applyMy(back);
    });
    await flushAll();
    expect(onLeaveToMain).toHaveBeenCalledTimes(self ? 1 : 0);
    expect(result.current.closing !== null).toBe(sheet);
  });

  it('says so when the teacher moves the student to another group', async () => {
    const w = world(inside(2));
    const m = await mount(w, 'UPPER', {});
    await act(async () => w.router.applyMy(inGroup(3, 'g2', { entered: true })));
    expect(m.toast).toHaveBeenCalledWith(expect.objectContaining({ text: 'Giáo viên chuyển bạn sang Nhóm g2', kind: 'info' }));
  });
});

describe('help and presenting requests', () => {
  it.each([
    ['answered', () => Promise.resolve(null)],
    ['refused', () => Promise.reject(new GroupActionError('NOT_IN_ROOM'))],
  ])('%s: a read follows', async (_n, answer) => {
    const w = world(inGroup(2, 'g1', { entered: true }));
    const onRaiseHand = vi.fn(answer);
    const onRequestPresent = vi.fn(answer);
    const { result } = renderHook(() =>
      useHsGroup({ router: w.router, my: useRouterState(w.router).my, tier: 'UPPER', offline: false, actions: { onRaiseHand, onRequestPresent }, toast: () => {}, now: () => Date.now() }),
    );
    w.router.start();
    await flushAll();
    const reads = w.fetch.mock.calls.length;
    await act(async () => result.current.help!(true));
    await flushAll();
    await act(async () => result.current.present!(false));
    await flushAll();
    expect(onRaiseHand).toHaveBeenCalledWith(true);
    expect(onRequestPresent).toHaveBeenCalledWith(false);
    expect(w.fetch.mock.calls.length).toBe(reads + 2);
  });
});

describe('the group overlay the quiz steps aside for', () => {
  const chooseGroups = [{ id: 'g2', idx: 2, name: 'Nhóm Gió', members: [], full: false }];
  it.each<[string, MyGroupView, GroupTier, boolean, boolean]>([
    ['a manual invitation card', invited(0), 'UPPER', false, true],
    ['an automatic invitation (no card)', invited(0), 'EARLY', false, false],
    ['the chooser', myOf({ version: 2, chooseCap: 3, chooseGroups }), 'UPPER', false, true],
    ['only the rejoin band', invited(0, { inviteKind: null }), 'UPPER', false, false],
    ['the group room shown instead', invited(0), 'UPPER', true, false],
  ])('%s', async (_n, read, tier, hidden, up) => {
    const w = world(read);
    const onOverlay = vi.fn();
    render(<HsMainLayer router={w.router} groups={{ tier, actions: { onEnter: async () => null, onChoose: async () => null } }} viewerId="me" toast={vi.fn()} now={() => Date.now()} hidden={hidden} onOverlay={onOverlay} />);
    w.router.start();
    await flushAll();
    expect(onOverlay.mock.calls.at(-1)?.[0]).toBe(up);
  });
});
