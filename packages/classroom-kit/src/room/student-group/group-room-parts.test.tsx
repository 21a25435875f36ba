// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeTime, flush } from '../../logic/fake-time';
import type { GroupTask, MyGroupView } from '../groups/types';
import { inGroup } from '../router/fake-group';
import { useAwayMates } from './away-mates';
import { HsGroupTab } from './HsGroupTab';
import { HsLeaveMenu } from './HsLeaveMenu';
import { HsMates, type MatesLive } from './HsMates';
import { HsRefPane } from './HsRefPane';
import { HsRoomPills } from './HsRoomPills';
import { HsSubmitDialog } from './HsSubmitDialog';
import { HsTaskCard } from './HsTaskCard';
import { RoomSpeechProvider } from '../../screens/student-room/read-aloud';

afterEach(cleanup);

const members = [
  { id: 'u-an', fullName: 'Nguyễn Văn An' },
  { id: 'u-binh', fullName: 'Trần Thị Bình' },
  { id: 'u-chi', fullName: 'Lê Minh Chi' },
];
const my = (over: Partial<MyGroupView> = {}) =>
  inGroup(1, 'g1', { group: { id: 'g1', idx: 1, name: 'Nhóm Mây', members, leaderId: 'u-binh' }, entered: true, ...over });
const set = (...ids: string[]) => new Set(ids);
const quiet: MatesLive = { present: set('u-an', 'u-binh', 'u-chi'), speaking: set(), micOn: set('u-an', 'u-binh', 'u-chi'), writing: set(), away: set() };

describe('the side column', () => {
  it.each([
    ['nobody visits', {}, []],
    ['the help call waits', { handUp: true }, ['Đã gọi giáo viên · đang chờ']],
    ['a visiting teacher lowers the call', { handUp: true, visitors: [{ id: 'u-gv-lan', fullName: 'Lan', mode: 'OPEN' as const }] }, ['Giáo viên ở nhóm']],
    ['the assistant watching', { visitors: [{ id: 'u-tg-minh', fullName: 'Minh', mode: 'SILENT' as const }] }, ['Trợ giảng']],
    ['a teacher speaks to all groups', { broadcasting: true }, ['Giáo viên nói với lớp']],
  ])('pills: %s', (_n, over, want) => {
    const { container } = render(<HsRoomPills my={my(over)} assistantId="u-tg-minh" />);
    expect([...container.querySelectorAll('.pill')].map((p) => p.firstChild?.textContent)).toEqual(want);
  });

  it.each([
    ['all listening: the leader says so', quiet, 'UPPER', [['u-an', 'idle', 'Bạn', null], ['u-binh', 'idle', 'Bình', 'nhóm trưởng'], ['u-chi', 'idle', 'Minh Chi', null]]],
    ['talking, writing and gone', { ...quiet, speaking: set('u-binh'), writing: set('u-chi', 'u-binh'), away: set('u-chi'), present: set('u-an', 'u-binh') }, 'UPPER', [['u-an', 'idle', 'Bạn', null], ['u-binh', 'talking', 'Bình', 'đang nói'], ['u-chi', 'away', 'Minh Chi', 'đã rời lớp']]],
    ['the youngest call themselves "Mình"', quiet, 'EARLY', [['u-an', 'idle', 'Mình', null], ['u-binh', 'idle', 'Bình', 'nhóm trưởng'], ['u-chi', 'idle', 'Minh Chi', null]]],
  ] as const)('teammates: %s', (_n, live, tier, want) => {
    const { container } = render(<HsMates group={my().group!} viewerId="u-an" visitors={[]} assistantId={null} language="VI" little={tier === 'EARLY'} live={live} />);
    const tiles = [...container.querySelectorAll('[data-mate]')].map((li) => [
      li.getAttribute('data-mate'),
      li.getAttribute('data-state'),
      li.querySelector('.hs-mate-given')?.textContent,
      li.querySelector('.hs-mate-sub')?.textContent ?? null,
    ]);
    expect(tiles).toEqual(want);
  });

  it('shows a muted badge on teammates only, and a visiting teacher first', () => {
    const live = { ...quiet, micOn: set('u-binh') };
    const { container } = render(<HsMates group={my().group!} viewerId="u-an" visitors={[{ id: 'u-gv-lan', fullName: 'Phạm Thị Lan', mode: 'OPEN' }]} assistantId={null} language="VI" little={false} live={live} />);
    expect([...container.querySelectorAll('[data-mate]')].map((x) => x.getAttribute('data-mate'))).toEqual(['u-gv-lan', 'u-an', 'u-binh', 'u-chi']);
    expect(screen.queryByRole('img', { name: 'An đang tắt mic' })).toBeNull();
    expect(screen.getByRole('img', { name: 'Minh Chi đang tắt mic' })).toBeTruthy();
    expect(container.querySelector('[data-mate="u-gv-lan"] .hs-mate-sub')?.textContent).toBe('Giáo viên');
  });
});

const task = (no: number, text: string): GroupTask => ({ no, text, questions: [], attachments: [], assignedAt: '2026-03-10T03:00:00.000Z' });

describe('the task card', () => {
  const card = (over: Partial<MyGroupView>, o: { remainS?: number | null; hasInk?: boolean; little?: boolean } = {}) =>
    render(<HsTaskCard my={my(over)} little={!!o.little} remainS={o.remainS ?? 300} hasInk={!!o.hasInk} taskSeq={0} onSubmit={() => {}} />);
  it.each([
    ['nothing to show', {}, {}, null],
    ['only the time-up line for the youngest', {}, { little: true, remainS: 0 }, 'Hết giờ — chờ giáo viên gọi về lớp'],
    ['a task, an empty board', { task: 'Vẽ hình', submitRequired: true }, {}, 'Nộp bài nhóm|secondary'],
    ['a task with ink', { task: 'Vẽ hình', submitRequired: true }, { hasInk: true }, 'Nộp bài nhóm|primary'],
    ['the last minute', { task: 'Vẽ hình', submitRequired: true }, { remainS: 42 }, 'Còn 1 phút — nộp bài|primary'],
    ['time up nudges', { task: 'Vẽ hình', submitRequired: true }, { remainS: 0 }, 'Nộp bài nhóm|primary|Hết giờ — nộp trước khi về lớp nhé'],
    ['handed in', { task: 'Vẽ hình', submitRequired: true, submittedAt: '2026-03-10T03:05:00.000Z' }, { remainS: 0 }, 'Nộp lại|secondary'],
    ['no hand-in asked', { task: 'Vẽ hình' }, {}, ''],
  ] as const)('%s', (_n, over, o, want) => {
    const { container } = card(over, o);
    if (want === null) return expect(container.innerHTML).toBe('');
    const btn = container.querySelector('[data-part="group-submit"]');
    const got = btn ? [btn.textContent, btn.getAttribute('data-variant'), container.querySelector('.hs-task-nudge')?.textContent].filter(Boolean).join('|') : (container.querySelector('.hs-task-up')?.textContent ?? '');
    expect(got).toBe(want);
  });

  it.each([
    ['the first page drawn by the group board', { p1: 'blob:p1' }, 'blob:p1'],
    ['a later page drawn, not the first: the page icon', { p2: 'blob:p2' }, null],
    ['nothing drawn yet: the page icon', {}, null],
  ] as const)('an attachment row shows %s', (_n, drawn, want) => {
    const thumbs: Record<string, string> = drawn;
    const att = { id: 'at1', kind: 'MATERIAL' as const, title: 'Phiếu bài tập', pageIds: ['p1', 'p2'] };
    render(<HsTaskCard my={my({ task: 'Vẽ', attachments: [att] })} little={false} remainS={300} hasInk={false} taskSeq={0} thumbOf={(id) => thumbs[id] ?? null} />);
    const row = screen.getByRole('button', { name: 'Mở Phiếu bài tập cạnh bảng nhóm' });
    expect(row.querySelector<HTMLImageElement>('[data-part="group-att-thumb"]')?.getAttribute('src') ?? null).toBe(want);
    expect(!!row.querySelector('.ph-file')).toBe(want === null);
    expect(row.textContent).toContain('2 trang · giáo viên gửi · chạm để mở');
  });

  it('lists earlier tasks newest first behind a toggle', () => {
    card({ task: 'Bài ba', tasks: [task(1, 'Bài một'), task(3, 'Bài ba'), task(2, 'Bài hai')] });
    expect(screen.getByText('Bài 3 · mới nhất')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Xem bài trước (2)' }));
    expect([...document.querySelectorAll('.hs-task-prev li p')].map((p) => p.textContent)).toEqual(['Bài hai', 'Bài một']);
    fireEvent.click(screen.getByRole('button', { name: 'Ẩn bài trước' }));
    expect(document.querySelector('.hs-task-prev li')).toBeNull();
  });

  it('says the task changed for 10 s after each change, not for the task found on entering', async () => {
    const time = new FakeTime();
    const view = (seq: number) => <HsTaskCard my={my({ task: 'Vẽ' })} little={false} remainS={300} hasInk={false} taskSeq={seq} timers={time} />;
    const { rerender } = render(view(4));
    expect(screen.queryByText('Giáo viên vừa đổi nhiệm vụ')).toBeNull();
    rerender(view(5));
    expect(screen.getByText('Giáo viên vừa đổi nhiệm vụ')).toBeTruthy();
    await act(() => time.advance(9_999));
    expect(screen.getByText('Giáo viên vừa đổi nhiệm vụ')).toBeTruthy();
    await act(() => time.advance(1));
    expect(screen.queryByText('Giáo viên vừa đổi nhiệm vụ')).toBeNull();
  });
});

describe('the tab live region', () => {
  it('says nothing on opening, then the five minutes, then the time up', () => {
    const tab = (s: number) => <HsGroupTab name="Nhóm Mây" remainS={s} returnRemainS={null} />;
    const { rerender } = render(tab(301));
    const live = () => document.querySelector('[data-part="group-time-live"]')?.textContent;
    expect(live()).toBe('');
    rerender(tab(299));
    expect(live()).toBe('Còn 5 phút');
    rerender(tab(0));
    expect(live()).toBe('Hết giờ — chờ giáo viên gọi về lớp');
    rerender(<HsGroupTab name="Nhóm Mây" remainS={0} returnRemainS={5} />);
    expect(live()).toBeUndefined();
    expect(document.querySelector('[data-part="group-time"]')?.textContent).toBe('Về lớp sau 5 giây');
  });
});

describe('the leave menu', () => {
  it.each([
    ['going back allowed', true, true, ['Về lớp chính', 'Rời lớp học', 'Ở lại nhóm'], 'Bảng và thảo luận của nhóm vẫn giữ. Bạn vào lại nhóm bất cứ lúc nào.', true],
    ['going back not allowed: pressable, does nothing', true, false, ['Về lớp chính', 'Rời lớp học', 'Ở lại nhóm'], 'Giáo viên chưa cho về lớp chính lúc làm nhóm.', false],
    ['the youngest have no way back', false, false, ['Rời lớp học', 'Ở lại nhóm'], undefined, false],
  ])('%s', (_n, showReturn, canReturn, buttons, hint, goes) => {
    const toMain = vi.fn();
    const stay = vi.fn();
    render(<HsLeaveMenu group="Nhóm Mây" showReturn={showReturn} canReturn={canReturn} onToMain={toMain} onLeaveClass={() => {}} onStay={stay} />);
    const all = screen.getAllByRole('button');
    expect(all.map((b) => b.textContent)).toEqual(buttons);
    expect(document.activeElement).toBe(all[0]);
    expect(document.querySelector('.hs-menu-item p')?.textContent).toBe(hint);
    if (showReturn) fireEvent.click(all[0]!);
    expect(toMain).toHaveBeenCalledTimes(goes ? 1 : 0);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(stay).toHaveBeenCalledTimes(1);
  });
});

describe('the hand-in dialog', () => {
  const png = new Blob(['png'], { type: 'image/png' });
  it.each([
    ['the picture drawn is the picture handed in', () => Promise.resolve(png), png],
    ['no picture drawn: handed in without one', () => Promise.resolve(null), null],
    ['drawing failed: handed in without one', () => Promise.reject(new Error('draw')), null],
  ])('%s', async (_n, shoot, want) => {
    const shots = vi.fn(shoot);
    const submit = vi.fn(async (_b: Blob | null) => {});
    render(<HsSubmitDialog group="Nhóm Mây" shoot={shots} submit={submit} onClose={() => {}} />);
    const go = screen.getByRole('button', { name: 'Nộp bài' }) as HTMLButtonElement;
    expect(go.disabled).toBe(true);
    expect(document.activeElement?.textContent).toBe('Chưa nộp');
    await act(flush);
    fireEvent.click(go);
    await act(flush);
    expect(shots).toHaveBeenCalledTimes(1);
    expect(submit.mock.calls).toEqual([[want]]);
  });

  it('Escape closes it, but not while sending', async () => {
    let done!: () => void;
    const close = vi.fn();
    render(<HsSubmitDialog group="Nhóm Mây" shoot={async () => null} submit={() => new Promise<void>((r) => (done = r))} onClose={close} />);
    await act(flush);
    fireEvent.click(screen.getByRole('button', { name: 'Nộp bài' }));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(close).not.toHaveBeenCalled();
    await act(async () => done());
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(close).toHaveBeenCalledTimes(1);
  });
});

describe('useAwayMates', () => {
  it('marks a teammate gone exactly when 15 s missing are reached, and never while not live', async () => {
    const time = new FakeTime();
    const clock = { timers: time, now: () => time.now };
    const { result, rerender } = renderHook(({ present, live }) => useAwayMates(['u-an', 'u-binh'], present, live, clock), { initialProps: { present: ['u-an'], live: true } });
    await act(() => time.advance(14_999));
    expect([...result.current]).toEqual([]);
    await act(() => time.advance(1));
    expect([...result.current]).toEqual(['u-binh']);
    rerender({ present: ['u-an'], live: false });
    expect([...result.current]).toEqual([]);
    rerender({ present: ['u-an', 'u-binh'], live: true });
    await act(() => time.advance(60_000));
    expect([...result.current]).toEqual([]);
  });
});

describe('the reference pane', () => {
  const view = { title: 'Bảng cửu chương', pageIds: ['p1', 'p2', 'p3'], at: 1 };
  it.each([
    ['a page drawn', async () => new Blob(['x'], { type: 'image/png' }), 'img'],
    ['a page that cannot be drawn', async () => null, 'Chưa mở được trang này'],
    ['drawing fails', () => Promise.reject(new Error('draw')), 'Chưa mở được trang này'],
  ])('%s', async (_n, draw, want) => {
    const made: string[] = [];
    const revoked: string[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => (made.push(`blob:${made.length}`), `blob:${made.length - 1}`));
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((u) => void revoked.push(u));
    const moves: number[] = [];
    const writes: string[] = [];
    const { unmount } = render(<HsRefPane view={view} draw={vi.fn(draw)} onMove={(a) => moves.push(a)} onWrite={(id) => writes.push(id)} onClose={() => {}} />);
    await act(flush);
    expect(screen.getByRole('region', { name: 'Tài liệu giáo viên giao — Bảng cửu chương' })).toBeTruthy();
    if (want === 'img') expect(screen.getByRole('img', { name: 'Bảng cửu chương, trang 2' })).toBeTruthy();
    else expect(screen.getByRole('alert').textContent).toBe(want);
    expect(screen.getByText('Trang 2/3')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Trang sau' }));
    fireEvent.click(screen.getByRole('button', { name: 'Viết lên trang này' }));
    expect([moves, writes]).toEqual([[2], ['p2']]);
    unmount();
    // The picture is let go with the pane.
    expect(revoked).toEqual(made);
    vi.restoreAllMocks();
  });
});

describe('reading the task aloud', () => {
  it.each([
    ['the youngest, with a voice', true, true, true],
    ['the youngest, no voice on the device', true, false, false],
    ['older students', false, true, false],
  ])('%s', (_n, little, can, shown) => {
    const said: string[] = [];
    const speech = { can: () => can, say: (text: string) => void said.push(text), subscribe: () => () => {} };
    render(
      <RoomSpeechProvider speech={speech}>
        <HsTaskCard my={my({ task: 'Vẽ một hình vuông' })} little={little} remainS={300} hasInk={false} taskSeq={0} />
      </RoomSpeechProvider>,
    );
    const btn = screen.queryByRole('button', { name: 'Nghe đọc to' });
    expect(!!btn).toBe(shown);
    if (btn) fireEvent.click(btn);
    expect(said).toEqual(shown ? ['Vẽ một hình vuông'] : []);
  });
});
