// @vitest-environment jsdom
// The student's own work on its board screen: the full page strip whose
// panel deletes only the student's own pages and asks first, and the
// work's save banner in place of the board's connection banner and of the
// room's notice.
import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { FakeBoard, initPage } from '../engine/fake-board';
import { flush } from '../engine/fake-clock';
import { useBoardScreenSetup } from './board-screen-fixture';
import { BoardStudent } from './BoardStudent';
import type { BoardStudentProps } from './board-props';

useBoardScreenSetup();

const VIEWER = { id: 'u-an', name: 'An Nguyễn' };
const OWN = { owner: true };

async function openWork(pages: { id: string; assigned?: boolean }[], props: Partial<BoardStudentProps> = {}) {
  const b = new FakeBoard({
    viewer: { id: VIEWER.id, isTeacher: false },
    initPages: pages.map((p, i) => initPage(p.id, i, p.assigned ? { assigned: true, broadcastId: `bc-${p.id}`, title: 'Bài 1' } : {})),
    perm: { writers: [VIEWER.id] },
    engine: { workspace: OWN },
  });
  const el = (more: Partial<BoardStudentProps> = {}) => <BoardStudent sync={b.sync} initial={b.init} viewer={VIEWER} workspace={OWN} {...props} {...more} />;
  const view = render(el());
  await act(() => b.online(flush, { canWrite: true }));
  await act(flush);
  return { b, again: (more: Partial<BoardStudentProps>) => view.rerender(el(more)) };
}

const openPanel = () => {
  const b = document.querySelector('.bps-count-btn')!;
  if (b.getAttribute('aria-expanded') !== 'true') fireEvent.click(b);
};
const deleteButtons = () => screen.queryAllByRole('button', { name: /^Xoá trang \d+$/ }).map((b) => b.getAttribute('aria-label'));
const deletes = (b: FakeBoard) => b.socket.ops().filter((op) => op.kind.case === 'deletePage').length;

describe('the own work’s page strip', () => {
  it.each<[string, { id: string; assigned?: boolean }[], string[]]>([
    ['own pages, each may go', [{ id: 'p1' }, { id: 'p2' }], ['Xoá trang 1', 'Xoá trang 2']],
    ['an assigned page stays', [{ id: 'p1' }, { id: 'pa', assigned: true }], ['Xoá trang 1']],
    ['the last live page stays', [{ id: 'p1' }], []],
  ])('%s', async (_, pages, want) => {
    await openWork(pages);
    openPanel();
    expect(deleteButtons()).toEqual(want);
  });

  it('asks before deleting: keeping it sends nothing, deleting sends the delete', async () => {
    const { b } = await openWork([{ id: 'p1' }, { id: 'p2' }]);
    openPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Xoá trang 2' }));
    const dialog = screen.getByRole('dialog', { name: 'Xoá trang 2?' });
    expect(dialog.textContent).toContain('Trang này và phần bạn làm trên đó sẽ bị xoá khỏi bài của bạn.');
    fireEvent.click(screen.getByRole('button', { name: 'Giữ nguyên' }));
    expect(screen.queryByRole('dialog', { name: 'Xoá trang 2?' })).toBeNull();
    await act(flush);
    expect(deletes(b)).toBe(0);

    openPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Xoá trang 2' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Xoá trang' }));
      await flush();
    });
    expect(deletes(b)).toBe(1);
    // Busy until the school takes it.
    expect(screen.getByRole('dialog', { name: 'Xoá trang 2?' }).textContent).toContain('Đang xoá…');
  });

  it('has no adding nor deleting while the store is full', async () => {
    const { b } = await openWork([{ id: 'p1' }, { id: 'p2' }]);
    act(() => (b.sync as unknown as { publish(p: object): void }).publish({ queueFull: true }));
    openPanel();
    expect(deleteButtons()).toEqual([]);
    expect(screen.queryByRole('button', { name: 'Thêm trang' })).toBeNull();
  });
});

describe('the own work’s banner', () => {
  it.each<[BoardStudentProps['workBanner'], string | null]>([
    ['offline', 'Mất mạng rồi — cứ làm tiếp nhé! Bài lưu trên máy, có mạng tự gửi.'],
    ['full', 'Hết chỗ lưu tạm — chờ có mạng'],
    [null, 'the room’s notice'],
  ])('%s → %s', async (banner, want) => {
    await openWork([{ id: 'p1' }], { workBanner: banner, notice: <span data-part="room-notice">the room’s notice</span> });
    const shown = document.querySelector('[data-part="work-banner"]')?.textContent ?? document.querySelector('[data-part="room-notice"]')?.textContent ?? null;
    expect(shown).toBe(want);
    expect(document.querySelector('[data-part="room-notice"]') !== null).toBe(banner === null);
  });
});
