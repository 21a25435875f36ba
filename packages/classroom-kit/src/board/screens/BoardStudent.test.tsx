// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { FakeBoard } from '../engine/fake-board';
import { flush } from '../engine/fake-clock';
import { useBoardScreenSetup } from './board-screen-fixture';
import type { BoardEngine } from '../engine/engine';
import { boardHolder } from '../canvas/use-board';
import { BoardStudent } from './BoardStudent';
import { BoardReview } from './BoardReview';
import type { BoardStudentProps } from './board-props';
import type { BoardToast } from './toast-of';
import { boardToastOf } from './use-board-toasts';
import { boardT } from './texts';

useBoardScreenSetup();

// jsdom cannot paint a page: the export itself is stood in for.
const exporter = vi.hoisted(() => ({ exportPng: vi.fn(async (): Promise<Blob | null> => null) }));
vi.mock('../export/export', () => exporter);

const VIEWER = { id: 'u-an', name: 'An Nguyễn' };

async function open(o: { writers?: string[]; stage?: string; closed?: boolean; props?: Partial<BoardStudentProps> } = {}) {
  const b = new FakeBoard({ viewer: { id: VIEWER.id, isTeacher: false }, pages: ['p1', 'p2'], perm: { writers: o.writers ?? [], stage: o.stage ?? '' }, closed: o.closed });
  const toasts: BoardToast[] = [];
  let engine: BoardEngine | null = null;
  const el = (more: Partial<BoardStudentProps> = {}) => (
    <BoardStudent
      sync={b.sync}
      initial={b.init}
      viewer={VIEWER}
      onToast={(t) => toasts.push(t)}
      onEngine={(e) => (engine = e ?? engine)}
      leadName="Lan"
      leadGender="FEMALE"
      {...o.props}
      {...more}
    />
  );
  const view = render(el());
  await act(() => b.online(flush, { canWrite: (o.writers ?? []).includes(VIEWER.id) }));
  await act(flush);
  return { b, toasts, view, engine: () => engine!, again: (more: Partial<BoardStudentProps>) => view.rerender(el(more)) };
}

describe('BoardStudent', () => {
  it('gives a writer the tool column and the chip', async () => {
    await open({ writers: ['u-an', 'u-binh'] });
    expect(screen.getByRole('toolbar', { name: 'Công cụ bảng' })).toBeTruthy();
    expect(screen.getByText('Bạn được viết')).toBeTruthy();
  });

  it.each([
    [2, 'Cả lớp đang được viết'],
    [3, 'Bạn được viết'],
  ])('with %i students in class and two writers the chip reads %s', async (classTotal, text) => {
    await open({ writers: ['u-an', 'u-binh'], props: { classTotal } });
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('changes the level only once the stroke in progress is finished', async () => {
    const { engine, again } = await open({ writers: ['u-an'] });
    act(() => {
      expect(engine().beginStroke(100, 100)).toBe(true);
      engine().moveStroke(150, 120);
    });
    again({ level: 'G6_12' });
    await act(flush);
    expect(screen.getByText('Bạn được viết')).toBeTruthy();
    act(() => engine().endStroke());
    await act(flush);
    expect(screen.getByText('Được viết')).toBeTruthy();
    expect(document.querySelector('.bst-screen')?.getAttribute('data-ui-level')).toBe('g612');
  });

  it('takes the lead\u2019s name and the staff list given after the board opened', async () => {
    const { b, toasts, again, engine } = await open({ writers: ['u-an'] });
    again({ leadName: 'Hoa', staff: [{ id: 'u-gv2', name: 'Hoa', gender: 'FEMALE' }] });
    await act(flush);
    expect((engine() as unknown as { staff: ReadonlySet<string> }).staff.has('u-gv2')).toBe(true);
    act(() => b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } }));
    await act(flush);
    expect(toasts.map((t) => t.text)).toContain('Cô Hoa đã tắt quyền viết của bạn');
  });

  it('gives a student who may not write neither column nor chip', async () => {

    const { view } = await open();
    expect(screen.queryByRole('toolbar')).toBeNull();
    expect(view.container.querySelector('.bst-status')).toBeNull();
  });

  it.each<[string, { writers?: string[]; props?: Partial<BoardStudentProps> }, boolean]>([
    ['read-only with nothing to say', {}, false],
    ['read-only with a pill', { props: { pill: <span>Slide 2</span> } }, true],
    ['read-only with a notice', { props: { notice: <span>Lớp đang tạm dừng</span> } }, true],
    ['a writer', { writers: ['u-an'] }, true],
  ])('shows the status row only when it has something to say: %s', async (_, o, shown) => {
    const { view } = await open(o);
    expect(view.container.querySelector('.bst-status-row') !== null).toBe(shown);
  });

  it('after class: the lock pill, the export, the page strip and no column', async () => {
    await open({ writers: ['u-an'], closed: true });
    expect(screen.queryByRole('toolbar')).toBeNull();
    expect(screen.getByText('Chỉ xem — buổi đã kết thúc')).toBeTruthy();
    expect(screen.getByRole('group', { name: 'Các trang' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Xuất PNG' })).toBeTruthy();
  });

  it('after class turns pages from the strip and with the arrow keys', async () => {
    const { engine } = await open({ writers: ['u-an'], closed: true });
    fireEvent.click(screen.getByRole('button', { name: 'Trang sau' }));
    await act(flush);
    expect(engine().getState().viewPageId).toBe('p2');
    expect(screen.getByText('2/2')).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'ArrowLeft' });
    await act(flush);
    expect(engine().getState().viewPageId).toBe('p1');
  });

  it('exports one file on a double click and says so', async () => {
    const { toasts, engine } = await open({ writers: ['u-an'], closed: true });
    const exportPng = exporter.exportPng.mockImplementation(async () => new Blob(['png'], { type: 'image/png' }));
    const created: string[] = [];
    const names: string[] = [];
    URL.createObjectURL = vi.fn(() => (created.push('blob:1'), 'blob:1'));
    URL.revokeObjectURL = vi.fn();
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    const button = screen.getByRole('button', { name: 'Xuất PNG' });
    fireEvent.click(button);
    fireEvent.click(button);
    await act(flush);
    fireEvent.click(button);
    await act(flush);
    expect(exportPng).toHaveBeenCalledTimes(1);
    expect(exportPng).toHaveBeenCalledWith(engine(), 'p1', undefined, 3000, [], { loadingLabel: 'Đang tải ảnh…' });
    expect(names).toEqual(['bang-trang-1.png']);
    expect(toasts.map((t) => t.text)).toEqual(['Đã xuất trang 1 ra PNG']);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:1');
  });

  it('draws images still loading in the export with the room language\u2019s label', async () => {
    await open({ writers: ['u-an'], closed: true, props: { language: 'EN' } });
    const exportPng = exporter.exportPng.mockImplementation(async () => null);
    fireEvent.click(screen.getByRole('button', { name: 'Export PNG' }));
    await act(flush);
    expect((exportPng.mock.calls.at(-1) as unknown[] | undefined)?.[5]).toEqual({ loadingLabel: 'Uploading image…' });
  });

  const failed = 'Chưa thực hiện được. Lệnh chưa tới được hệ thống. Kiểm tra mạng rồi bấm lại.';
  const thrown = (): never => {
    throw new Error('offline');
  };
  it.each([
    ['a refusal', () => Promise.reject(new Error('offline')), [failed]],
    ['a throw', thrown, [failed]],
    ['success', () => Promise.resolve(true), []],
  ])('back to seat from the board: %s', async (_, leave, want) => {
    const onLeaveStage = vi.fn(leave);
    const { toasts } = await open({ stage: VIEWER.id, props: { onLeaveStage } });
    fireEvent.click(screen.getByRole('button', { name: 'Về chỗ' }));
    await act(flush);
    expect(onLeaveStage).toHaveBeenCalledTimes(1);
    expect(toasts.map((t) => t.text)).toEqual(want);
  });

  it('tells an export that failed', async () => {
    const { toasts } = await open({ writers: ['u-an'], closed: true });
    exporter.exportPng.mockImplementation(async () => null);
    fireEvent.click(screen.getByRole('button', { name: 'Xuất PNG' }));
    await act(flush);
    expect(toasts.map((t) => [t.text, t.kind])).toEqual([['Chưa thực hiện được. Lệnh chưa tới được hệ thống. Kiểm tra mạng rồi bấm lại.', 'warn']]);
  });

  it('shows waiting, then offline, while strokes wait; sent when they go', async () => {
    const { b, toasts, engine } = await open({ writers: ['u-an'] });
    act(() => b.socket.serverClose(1006));
    await act(flush);
    act(() => {
      const e = engine();
      expect(e.beginStroke(100, 100)).toBe(true);
      e.moveStroke(200, 150);
      e.endStroke();
    });
    await act(() => vi.advanceTimersByTimeAsync(3500));
    expect(document.querySelector('.bst-banner')?.textContent).toBe('Có nét chưa gửi — sẽ tự gửi khi có mạng');
    // Keep every reconnect attempt failing until a minute has passed.
    for (let i = 0; i < 30 && Date.now() - b.sync.getState().offlineSince! < 60_000; i++) {
      await act(() => vi.advanceTimersByTimeAsync(2000));
      const s = b.socket;
      if (s.readyState === 0) act(() => s.serverClose(1006));
    }
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(document.querySelector('.bst-banner')?.textContent).toBe('Mất kết nối — nét sẽ gửi khi có mạng');
    // Back online: the queued stroke goes, and its settlement brings the toast.
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    const s = b.socket;
    act(() => {
      s.open();
      s.helloOk({ headSeq: 0n as never, canWrite: true });
    });
    await act(flush);
    for (const op of s.ops()) act(() => s.ack(op.opId, 1));
    await act(flush);
    expect(toasts.map((t) => t.text)).toContain('Đã gửi các nét vẽ lúc mất mạng');
  });
});

describe('BoardReview', () => {
  it('shows the lesson in its own bar, the chip there, and opens the start page', async () => {
    const b = new FakeBoard({ viewer: { id: VIEWER.id, isTeacher: false }, pages: ['p1', 'p2'], closed: true });
    const onBack = vi.fn();
    render(
      <BoardReview
        sync={b.sync}
        initial={b.init}
        viewer={VIEWER}
        header={{ subjectName: 'Toán', className: '3A', startsAt: Date.UTC(2026, 10, 2, 2, 0), teacherName: 'Cô Lan' }}
        startPageId="p2"
        onBack={onBack}
      />,
    );
    await act(() => b.online(flush, { canWrite: false }));
    await act(flush);
    const bar = screen.getByRole('banner');
    expect(bar.textContent).toContain('Toán');
    expect(bar.textContent).toContain('3A · Thứ Hai 2/11');
    expect(bar.textContent).toContain('Chỉ xem — buổi đã kết thúc');
    expect(screen.getByText('2/2')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Về Lớp của tôi' }));
    expect(onBack).toHaveBeenCalled();
  });
});

describe('board toasts', () => {
  const t = boardT('VI');
  const n = (key: string, vars: Record<string, string | number> = {}, tone: 'ok' | 'info' | 'warn' = 'info') => ({ key, vars, tone, long: true, seq: 1 });

  it.each([
    ['G1_2', n('bGranted', {}, 'ok'), 'Cô Lan cho bạn viết rồi', 'ph-pencil-simple', true],
    ['G3_5', n('bGranted', {}, 'ok'), 'Giáo viên cho bạn viết lên bảng', 'ph-pencil-simple', undefined],
    ['G6_12', n('bRevokedBy', { name: 'Thầy Minh' }), 'Thầy Minh đã tắt quyền viết của bạn', 'ph-lock', undefined],
    ['G1_2', n('bFollowOff'), 'Bạn tự phóng to được rồi', 'ph-info', undefined],
    ['G3_5', n('bFull', {}, 'warn'), 'Hết chỗ lưu tạm — chờ có mạng', 'ph-warning', undefined],
  ] as const)('%s %o reads %s', (level, notice, text, icon, spoken) => {
    const toast = boardToastOf(notice, { t, level, language: 'VI', lead: 'Cô Lan', hidden: false });
    expect([toast.text, toast.icon, toast.speak]).toEqual([text, icon, spoken]);
  });

  it('passes a notice’s n as the count of plural keys', () => {
    const toast = boardToastOf(n('bRestoredPage', { n: 2 }), { t, level: 'G3_5', language: 'VI', lead: '', hidden: false });
    expect(toast.text).toBe('Đã khôi phục nét của trang 2');
  });
});

void boardHolder;
