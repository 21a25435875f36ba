// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BoardStudentProps } from '@moravine/classroom-kit/board/screens';
import type { HandView, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import { boardPeopleOf, boardPinsOf } from './room-board-people';
import { toastMs } from './room-board-toast';
import { PIN_ARM_IDLE, PIN_ARM_MS, pinArmed, pinArmStep, pinToastOf, type PinArm, type PinArmEvent } from './room-board-pins';

const seen = vi.hoisted(() => ({ props: null as BoardStudentProps | null, speak: vi.fn(), canSpeak: false }));

vi.mock('@moravine/classroom-kit/board/screens', async (original) => ({
  ...(await original<typeof import('@moravine/classroom-kit/board/screens')>()),
  speak: seen.speak,
  useCanSpeak: () => seen.canSpeak,
  BoardStudent: (p: BoardStudentProps) => {
    seen.props = p;
    return null;
  },
}));
vi.mock('../lib/collab', () => ({ boardInitOf: (b: { id: string }) => ({ id: b.id }) }));

const { RoomBoard } = await import('./room-board');

const header: StudentRoomProps['header'] = { subjectName: 'Toán', className: '3A', teacherName: 'Nguyễn Thị Lan', teacherGender: 'FEMALE', startsAt: '', endsAt: '' };
const viewer = { id: 'u-an', fullName: 'Trần Văn An' };
const teacher = { id: 'u-lan', fullName: 'Nguyễn Thị Lan', gender: 'FEMALE' as const };
const assistant = { id: 'u-ha', fullName: 'Lê Thu Hà', gender: null };
const hand = (accountId: string, fullName: string, pin: HandView['pin'] = null): HandView => ({ accountId, fullName, raisedAt: '', position: 1, pin });

describe('who the class board names', () => {
  it('gives the staff their forms of address and every known id a name', () => {
    const p = boardPeopleOf({ header, viewer, teacher, assistant, hands: [hand('u-binh', 'Phạm Minh Bình')] });
    expect(p.staff).toEqual([
      { id: 'u-lan', name: 'Lan', lead: true, gender: 'FEMALE' },
      { id: 'u-ha', name: 'Hà', gender: null },
    ]);
    expect([p.leadName, p.leadGender]).toEqual(['Lan', 'FEMALE']);
    expect(['u-lan', 'u-ha', 'u-an', 'u-binh', 'u-nobody'].map(p.nameOf)).toEqual(['Nguyễn Thị Lan', 'Lê Thu Hà', 'Trần Văn An', 'Phạm Minh Bình', '']);
  });

  it('takes the lead from the header when the teacher is not in the room', () => {
    const p = boardPeopleOf({ header: { ...header, teacherName: 'Đỗ Minh', teacherGender: 'MALE' }, viewer, hands: [] });
    expect([p.staff, p.leadName, p.leadGender]).toEqual([[], 'Minh', 'MALE']);
  });

  it('draws the pins of this board only, the own one as "Bạn"', () => {
    const pins = boardPinsOf(
      [
        hand('u-an', 'Trần Văn An', { boardId: 'b1', pageId: 'p1', x: 100, y: 200 }),
        hand('u-binh', 'Phạm Minh Bình', { boardId: 'b1', pageId: 'p2', x: 5, y: 6 }),
        hand('u-chi', 'Lý Chi', { boardId: 'other', pageId: 'p1', x: 1, y: 1 }),
        hand('u-dung', 'Vũ Dũng'),
      ],
      'b1',
      'u-an',
      'Bạn ·',
    );
    expect(pins).toEqual([
      { id: 'u-an', name: 'Bạn', x: 100, y: 200, mine: true, pageId: 'p1' },
      { id: 'u-binh', name: 'Minh Bình', x: 5, y: 6, mine: false, pageId: 'p2' },
    ]);
  });
});

describe('pin arming', () => {
  const run = (events: PinArmEvent[], s: PinArm = PIN_ARM_IDLE) => events.reduce(pinArmStep, s);
  const up = (now: number, o: Partial<{ boardShown: boolean; atBoard: boolean }> = {}): PinArmEvent => ({ kind: 'hands', up: true, boardShown: true, atBoard: false, now, ...o });
  const down = (now: number): PinArmEvent => ({ kind: 'hands', up: false, boardShown: true, atBoard: false, now });

  it.each<[string, PinArmEvent[], number, boolean]>([
    ['a raise arms', [up(0)], 1000, true],
    ['for 20 s only', [up(0)], PIN_ARM_MS, false],
    ['a later hand list does not extend it', [up(0), up(15_000)], PIN_ARM_MS, false],
    ['lowering disarms', [up(0), down(1000)], 2000, false],
    ['a placed pin disarms', [up(0), { kind: 'placed' }], 1000, false],
    ['a refused pin arms again', [up(0), { kind: 'placed' }, { kind: 'failed', now: 5000 }], 24_000, true],
    ['not while at the board', [up(0, { atBoard: true })], 1000, false],
    ['not without the teacher’s board', [up(0, { boardShown: false })], 1000, false],
  ])('%s', (_, events, now, want) => {
    expect(pinArmed(run(events), now)).toBe(want);
  });
});

describe('pin toasts', () => {
  it.each([
    [true, 'G3_5', 'VI', 'Đã ghim chỗ bạn muốn hỏi', undefined],
    [true, 'G1_2', 'VI', 'Giáo viên thấy chỗ bạn hỏi rồi', true],
    [true, 'G6_12', 'EN', 'Marked', undefined],
    [false, 'G1_2', 'VI', 'Chưa ghim được. Kiểm tra mạng rồi thử lại.', undefined],
  ] as const)('ok %s at %s in %s: %s', (ok, level, language, text, spoken) => {
    const t = pinToastOf(ok, level, language, 1);
    expect([t.text, t.kind, t.speak]).toEqual([text, ok ? 'info' : 'warn', spoken]);
  });
});

describe('RoomBoard', () => {
  const engine = { getState: () => ({ viewPageId: 'p2', options: { readAloud: true } }) };
  function room(over: Partial<StudentRoomProps> = {}, board: Partial<StudentRoomProps['board']> = {}) {
    return {
      viewer,
      language: 'VI',
      header,
      teacher,
      assistant,
      hands: [],
      board: { active: null, hiddenSeq: 0, pageCount: 2, level: 'G1_2', onLeaveStage: vi.fn(), onPin: vi.fn(), ...board },
      ...over,
    } as StudentRoomProps;
  }
  const active = { sync: {} as never, initial: { id: 'b1' } };
  const toastText = () => document.querySelector('[data-part="board-toast"]')!.textContent;

  beforeEach(() => {
    seen.props = null;
    seen.speak.mockClear();
    seen.canSpeak = false;
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('names the staff and hands over the pins', () => {
    const hands = [hand('u-binh', 'Phạm Minh Bình', { boardId: 'b1', pageId: 'p1', x: 1, y: 2 })];
    render(<RoomBoard active={active} room={room({ hands })} />);
    const p = seen.props!;
    expect([p.leadName, p.leadGender, p.staff?.map((s) => s.id), p.nameOf?.('u-lan')]).toEqual(['Lan', 'FEMALE', ['u-lan', 'u-ha'], 'Nguyễn Thị Lan']);
    expect(p.pins).toEqual([{ id: 'u-binh', name: 'Minh Bình', x: 1, y: 2, mine: false, pageId: 'p1' }]);
    expect(p.pinArmed).toBe(false);
  });

  it('lets the board see a failed leave of the stage', async () => {
    const refused = Promise.reject(new Error('network'));
    refused.catch(() => undefined);
    const onLeaveStage = vi.fn(() => refused as never);
    render(<RoomBoard active={active} room={room({}, { onLeaveStage })} />);
    await expect(seen.props!.onLeaveStage!()).rejects.toThrow('network');
    expect(onLeaveStage).toHaveBeenCalledTimes(1);
  });

  it('arms on a raise, pins on the viewed page, and re-arms when refused', async () => {
    let answer: Promise<unknown> = Promise.resolve(true);
    const onPin = vi.fn(() => answer as never);
    const r = render(<RoomBoard active={active} room={room({}, { onPin })} />);
    act(() => seen.props!.onEngine!(engine as never));
    expect(seen.props!.pinArmed).toBe(false);
    r.rerender(<RoomBoard active={active} room={room({ hands: [hand('u-an', 'Trần Văn An')] }, { onPin })} />);
    expect(seen.props!.pinArmed).toBe(true);

    await act(async () => seen.props!.onPin!(120, 340));
    expect(onPin).toHaveBeenCalledWith({ boardId: 'b1', pageId: 'p2', x: 120, y: 340 });
    expect(seen.props!.pinArmed).toBe(false);
    expect(toastText()).toBe('Giáo viên thấy chỗ bạn hỏi rồi');
    expect(seen.speak).toHaveBeenCalledWith('Giáo viên thấy chỗ bạn hỏi rồi', 'VI');

    answer = Promise.reject(new Error('network'));
    answer.catch(() => undefined);
    await act(async () => seen.props!.onPin!(1, 1));
    expect(toastText()).toBe('Chưa ghim được. Kiểm tra mạng rồi thử lại.');
    expect(seen.props!.pinArmed).toBe(true);
  });

  it('gives its engine the class formula context, again only when it changes', () => {
    const setMathContext = vi.fn();
    const eng = { ...engine, setMathContext };
    const grade4 = { grade: 4, family: 'MATH' as const, label: 'Toán', lang: 'vi' as const };
    const r = render(<RoomBoard active={active} room={{ ...room(), math: grade4 }} />);
    expect(setMathContext).not.toHaveBeenCalled();
    act(() => seen.props!.onEngine!(eng as never));
    r.rerender(<RoomBoard active={active} room={{ ...room(), math: grade4 }} />);
    const grade9 = { ...grade4, grade: 9 };
    r.rerender(<RoomBoard active={active} room={{ ...room(), math: grade9 }} />);
    expect(setMathContext.mock.calls).toEqual([[grade4], [grade9]]);
  });

  it('never arms while the student is at the board', () => {
    const r = render(<RoomBoard active={active} room={room()} />);
    act(() => seen.props!.onStage!('u-an'));
    r.rerender(<RoomBoard active={active} room={room({ hands: [hand('u-an', 'Trần Văn An')] })} />);
    expect(seen.props!.pinArmed).toBe(false);
  });
});

describe('the class board toast', () => {
  it.each([
    ['a plain toast', {}, 3200],
    ['a long one', { long: true }, 6000],
    ['its own time wins', { long: true, ms: 8000 }, 8000],
  ])('%s stays %i ms', (_, t, want) => {
    expect(toastMs({ long: false, ...t })).toBe(want);
  });

  const active = { sync: {} as never, initial: { id: 'b1' } };
  const room = { viewer, language: 'VI', header, hands: [], board: { active: null, hiddenSeq: 0, pageCount: 1, level: 'G1_2', onLeaveStage: vi.fn(), onPin: vi.fn() } } as unknown as StudentRoomProps;
  const toast = (over: object) => act(() => seen.props!.onToast!({ text: 'Cô Lan cho bạn viết rồi', icon: 'ph-pencil-simple', kind: 'info', long: false, seq: 1, ...over }));
  const text = () => document.querySelector('[data-part="board-toast"]')!.textContent;

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    seen.canSpeak = false;
  });

  it('leaves after its time', () => {
    vi.useFakeTimers();
    render(<RoomBoard active={active} room={room} />);
    toast({ long: true });
    act(() => void vi.advanceTimersByTime(5999));
    expect(text()).toBe('Cô Lan cho bạn viết rồi');
    act(() => void vi.advanceTimersByTime(1));
    expect(text()).toBe('');
  });

  it('offers reading aloud for a spoken toast where there is a voice', () => {
    seen.canSpeak = true;
    render(<RoomBoard active={active} room={room} />);
    toast({ speak: true });
    fireEvent.click(screen.getByRole('button', { name: 'Nghe đọc to' }));
    expect(seen.speak).toHaveBeenCalledWith('Cô Lan cho bạn viết rồi', 'VI');
    toast({ seq: 2 });
    expect(screen.queryByRole('button', { name: 'Nghe đọc to' })).toBeNull();
  });

  it('is the kit toast, one status with the text and its second line, and hides between toasts', () => {
    vi.useFakeTimers();
    render(<RoomBoard active={active} room={room} />);
    const slot = document.querySelector('.room-toast')!;
    expect(slot.hasAttribute('data-shown')).toBe(false);
    toast({ text: 'Đã xuất trang 2 ra PNG', detail: 'Tệp bang-trang-2.png nằm trong thư mục Tải về.' });
    const shown = screen.getByRole('status');
    expect(shown.getAttribute('data-component')).toBe('Comp_Toast');
    expect(shown.textContent).toBe('Đã xuất trang 2 ra PNG' + 'Tệp bang-trang-2.png nằm trong thư mục Tải về.');
    expect(text()).toBe('Đã xuất trang 2 ra PNG');
    expect(slot.hasAttribute('data-shown')).toBe(true);
    act(() => void vi.advanceTimersByTime(3200));
    expect(slot.hasAttribute('data-shown')).toBe(false);
    expect(screen.getByRole('status').textContent).toBe('');
  });

  it('offers nothing to read without a voice', () => {
    render(<RoomBoard active={active} room={room} />);
    toast({ speak: true });
    expect(screen.queryByRole('button', { name: 'Nghe đọc to' })).toBeNull();
  });
});
