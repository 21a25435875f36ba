// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import type { BoardEngine } from '../../board/engine';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeTime, flush } from '../../logic/fake-time';
import type { MyGroupView } from '../groups/types';
import { fakeRouter, G, inGroup } from '../router/fake-group';
import { HsGroupRoom, type HsGroupRoomProps } from './HsGroupRoom';
import type { HsGroupCtl } from './use-hs-group';

afterEach(cleanup);

const members = [
  { id: 'u-an', fullName: 'Nguyễn Văn An' },
  { id: 'u-binh', fullName: 'Trần Thị Bình' },
];
const my = (over: Partial<MyGroupView> = {}) => inGroup(2, 'g1', { group: { id: 'g1', idx: 1, name: 'Nhóm Mây', members, leaderId: 'u-an' }, entered: true, ...over });

function ctlOf(over: Partial<HsGroupCtl> = {}): HsGroupCtl {
  return {
    state: { running: true, has: true, entered: true, invite: null, choose: false, rejoin: false, arranging: false, showReturn: true, canReturn: true, ended: false },
    tier: 'UPPER', entering: false, choosing: null, leaveOpen: false, submitOpen: false, workDot: null, seeWork: () => {},
    openLeave: () => {}, closeLeave: () => {}, openSubmit: () => {}, closeSubmit: () => {}, closing: null, dismissClosing: () => {},
    ...over,
  };
}

async function mount(o: { read?: MyGroupView; up?: boolean; offline?: boolean; flaky?: boolean; ctl?: Partial<HsGroupCtl>; props?: Partial<HsGroupRoomProps> } = {}) {
  const f = fakeRouter({ start: G('g1') });
  f.router.start();
  await f.answerRead(o.read ?? my());
  if (o.up !== false) f.router.setRoomUp(true);
  const time = new FakeTime();
  const props: HsGroupRoomProps = {
    ctl: ctlOf(o.ctl), router: f.router, viewerId: 'u-an', title: 'Toán · 3A', language: 'VI', tier: 'UPPER', assistantId: null,
    offline: !!o.offline, media: { flaky: !!o.flaky, failed: false, local: null, remotes: [] },
    dock: ({ help, leave }) => <div data-part="dock">{help}{leave}</div>, micOn: false, micOff: () => {}, signal: null,
    onLeaveClass: () => {}, focusLocked: false, onLeaveBlocked: () => {}, now: () => f.time.now, timers: time, toast: () => {},
    ...o.props,
  };
  render(<HsGroupRoom {...props} />);
  await act(flush);
  return f;
}

describe('the group room frame', () => {
  it.each([
    ['in the group room', {}, { retry: false, offline: null, phase: 'group' }],
    ['the media join fails and is retried', { up: false, failures: true }, { retry: true, offline: null, phase: 'retrying' }],
    ['the media is flaky', { flaky: true }, { retry: true, offline: null, phase: 'group' }],
    ['the realtime channel is lost: the cover, no retry band', { offline: true, flaky: true }, { retry: false, offline: 'Mất kết nối — đang vào lại Nhóm Mây…|Bài của nhóm vẫn còn nguyên', phase: 'group' }],
  ])('%s', async (_n, o, want) => {
    const f = await mount(o);
    if ('failures' in o) await act(async () => { f.router.roomFailed(); await flush(); });
    const offline = document.querySelector('[data-part="group-offline"]');
    expect({
      retry: !!document.querySelector('[data-part="group-retry"]'),
      offline: offline ? [...offline.querySelectorAll('p')].map((p) => p.textContent).join('|') : null,
      phase: document.querySelector('[data-part="group-room"]')?.getAttribute('data-phase'),
    }).toEqual(want);
    // The board and the column stay in every case.
    expect(screen.getByRole('complementary', { name: 'Nhóm Mây — bạn cùng nhóm, nhiệm vụ, thảo luận' })).toBeTruthy();
  });

  it.each([
    ['outside the focus lock: the room asks', false, ['ask']],
    ['under the focus lock: the room refuses with its toast', true, ['blocked']],
  ])('leave class from the menu %s', async (_n, locked, want) => {
    const told: string[] = [];
    const close = vi.fn();
    await mount({ ctl: { leaveOpen: true, closeLeave: close }, props: { focusLocked: locked, onLeaveClass: () => told.push('ask'), onLeaveBlocked: () => told.push('blocked') } });
    fireEvent.click(screen.getByRole('button', { name: 'Rời lớp học' }));
    expect(told).toEqual(want);
    expect(close).toHaveBeenCalled();
  });

  it('raises the group hand with the opposite of the stored request, and shows it raised only while nobody visits', async () => {
    const help = vi.fn();
    await mount({ read: my({ handUp: true }), ctl: { help } });
    const btn = document.querySelector('[data-part="group-help"]')!;
    expect(btn.getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(btn);
    expect(help).toHaveBeenCalledWith(false);
    cleanup();
    await mount({ read: my({ handUp: true, visitors: [{ id: 'u-gv-lan', fullName: 'Lan', mode: 'OPEN' }] }), ctl: { help } });
    expect(document.querySelector('[data-part="group-help"]')!.getAttribute('aria-pressed')).toBe('false');
  });

  it('switches the microphone off while the teacher has muted the group', async () => {
    const off = vi.fn();
    await mount({ read: my({ micLocked: true }), props: { micOn: true, micOff: off } });
    expect(off).toHaveBeenCalledTimes(1);
  });

  it('tells who writes on the group board, and the hand-in button turns primary once there is ink', async () => {
    const subs = new Set<() => void>();
    let state = { writingUids: [] as string[], viewPageId: 'p1', pages: [{ id: 'p1' }] };
    let ink = false;
    const engine = { hasInk: () => ink, getState: () => state, subscribe: (fn: () => void) => (subs.add(fn), () => void subs.delete(fn)), goToPage: () => {} } as unknown as BoardEngine;
    const change = (next: Partial<typeof state>, withInk: boolean) => act(() => {
      state = { ...state, ...next };
      ink = withInk;
      for (const fn of [...subs]) fn();
    });
    function Board({ onEngine }: { onEngine(e: BoardEngine | null): void }) {
      useEffect(() => {
        onEngine(engine);
        return () => onEngine(null);
      }, [onEngine]);
      return null;
    }
    await mount({ read: my({ task: 'Vẽ', submitRequired: true }), ctl: { submit: async () => {} }, props: { board: (stage) => <>{stage.side}<Board onEngine={stage.onEngine} /></> } });
    const submit = () => document.querySelector('[data-part="group-submit"]')!.getAttribute('data-variant');
    expect(submit()).toBe('secondary');
    await change({ writingUids: ['u-binh', 'u-an'] }, true);
    expect(document.querySelector('[data-part="group-writers"]')?.textContent).toBe('Bình đang viết ở đây');
    expect(document.querySelector('[data-mate="u-binh"] .hs-mate-sub')?.textContent).toBe('đang viết');
    expect(submit()).toBe('primary');
    await change({ writingUids: [] }, true);
    expect(document.querySelector('[data-part="group-writers"]')?.textContent).toBe('');
  });
});
