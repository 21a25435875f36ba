// @vitest-environment jsdom
// The student's share wiring in the room: the surface question only on the
// macOS shell (the choice reaches the shell before the chooser opens, in the
// same press), and the cover when a watched share ends on the stage.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Track } from 'livekit-client';
import { kitTables } from '../i18n/tables';
import type { Lookup } from '../i18n/language';
import { FakeRoom } from '../livekit/room-fake';
import type { StageInfo } from '../board/sync/flags';
import { SHARE_VEIL_MS, type ShareEvent, type ShareNotice, type ShareSlot, type ShellKind } from './model';
import { useStudentShare, type StudentRoomShareInput } from './student';

const table = kitTables.vi.room as Record<string, string>;
const t = ((key: string, o?: Record<string, unknown>) => (table[key] ?? key).replace(/\{\{(\w+)\}\}/g, (_m, k: string) => String(o?.[k] ?? ''))) as Lookup;

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function syncOf(stage: StageInfo | null) {
  let state = { stage };
  const fns = new Set<() => void>();
  return {
    getState: () => state,
    subscribe: (fn: () => void) => (fns.add(fn), () => fns.delete(fn)),
    set(st: StageInfo | null) {
      state = { stage: st };
      for (const fn of fns) fn();
    },
  };
}

function Harness(p: { share: StudentRoomShareInput; room: FakeRoom; sync: ReturnType<typeof syncOf>; toast(n: ShareNotice): void }) {
  const s = useStudentShare({ share: p.share, room: p.room as never, viewerId: 'me', sync: p.sync, toast: p.toast, staff: { language: 'VI' }, t });
  return (
    <>
      {s.dock}
      {s.head}
      {s.stoppedVeil}
      <output data-part="tile">{s.plainView?.identity ?? ''}</output>
    </>
  );
}

const input = (o: Partial<StudentRoomShareInput> = {}): StudentRoomShareInput => ({
  slot: null,
  event: null,
  allowed: true,
  backend: { start: () => new Promise(() => {}), stop: async () => {} },
  staffIds: [],
  initialStage: null,
  shell: 'browser',
  ...o,
});

describe('the surface question', () => {
  it.each<[ShellKind, boolean, boolean]>([
    ['macos', true, true],
    ['linux', false, false],
    ['windows', false, false],
  ])('on the %s shell: asked %s', (shell, withPicker, asked) => {
    const calls: string[] = [];
    const pickSurface = vi.fn((s: string) => calls.push(`surface:${s}`));
    Object.defineProperty(navigator, 'mediaDevices', {
      configurable: true,
      value: { getDisplayMedia: () => (calls.push('chooser'), new Promise(() => {})) },
    });
    const room = new FakeRoom(1, {}, []);
    render(<Harness share={input({ shell, ...(withPicker ? { pickSurface } : {}) })} room={room} sync={syncOf(null)} toast={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Chia sẻ màn hình' }));
    expect(!!screen.queryByRole('dialog')).toBe(asked);
    if (asked) fireEvent.click(screen.getByRole('button', { name: 'Một cửa sổ' }));
    // Within the same press: the surface first, then the chooser.
    expect(calls).toEqual(asked ? ['surface:window', 'chooser'] : ['chooser']);
    expect(screen.getByRole('region', { name: 'Chia sẻ màn hình' }).textContent).toContain('Đang chọn màn hình…');
  });
});

describe('watching a classmate’s share on the stage', () => {
  const binh: ShareSlot = { shareId: 'sh-b', sharerId: 'u-binh', sharerName: 'Trần Thị Bình', sharerGender: null, role: 'STUDENT', startedAt: '2026-03-02T08:00:00.000Z', version: 1 };
  const onStage = (shareId: string): StageInfo => ({ boardId: 'brd-s', shareId, shareUid: 'u-binh', byUid: 'u-gv', seq: 7, frame: null });
  const stopped: ShareEvent = { shareId: 'sh-b', sharerId: 'u-binh', state: 'STOPPED', reason: 'ENDED', version: 2 };

  it.each([
    ['the share ended: the cover, then the notice', true, true],
    ['the teacher only switched sources: no cover', false, false],
  ])('%s', async (_n, ends, covered) => {
    vi.useFakeTimers();
    const room = new FakeRoom(1, {}, []);
    room.remotePublish('u-binh', Track.Source.ScreenShare);
    const sync = syncOf(null);
    const toasts: ShareNotice[] = [];
    const share = input({ slot: binh });
    const r = render(<Harness share={share} room={room} sync={sync} toast={(n) => toasts.push(n)} />);
    act(() => sync.set(onStage('sh-b')));
    expect(screen.getByText('u-binh', { selector: '[data-part="tile"]' })).toBeTruthy();
    // Off the stage, and (or not) ended.
    act(() => sync.set({ ...onStage(''), boardId: '', seq: 8 }));
    r.rerender(<Harness share={ends ? { ...share, slot: null, event: stopped } : share} room={room} sync={sync} toast={(n) => toasts.push(n)} />);
    await act(async () => void (await vi.advanceTimersByTimeAsync(0)));
    expect(!!document.querySelector('[data-part="share-veil"]')).toBe(covered);
    await act(async () => void (await vi.advanceTimersByTimeAsync(SHARE_VEIL_MS)));
    expect(document.querySelector('[data-part="share-veil"]')).toBeNull();
    expect(toasts).toEqual(covered ? [{ key: 's10TStopped', tone: 'info' }] : []);
  });
});
