// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/react';
import type { SavedWorkData } from './logic';
import { SavedWorks, type SavedWorksProps } from './SavedWorks';

afterEach(cleanup);

const work = (over: Partial<SavedWorkData> = {}): SavedWorkData => ({
  workspaceId: 'w1',
  subjectId: 's1',
  subjectName: 'Toán',
  className: '3A',
  title: "Teacher's board — page 3",
  startsAt: '2026-09-28T07:05:00Z',
  pageCount: 2,
  firstPageId: null,
  savedAt: '2026-09-28T07:40:00Z',
  otherDevices: [],
  localPendingPages: 0,
  ...over,
});

function screen(over: Partial<SavedWorksProps> = {}) {
  const props: SavedWorksProps = {
    works: [],
    status: 'ready',
    onRetry: vi.fn(),
    fetchers: { fetchOps: vi.fn(), fetchSnapshot: vi.fn() },
    imageUrl: (id) => `https://cdn/${id}`,
    open: vi.fn(() => Promise.reject(new Error('board'))),
    close: vi.fn(),
    viewer: { id: 'u-an' },
    ...over,
  };
  return { props, r: render(<SavedWorks {...props} />) };
}

describe('the saved-work list', () => {
  it.each([
    ['loading', [], 'Đang tải bài đã lưu…', 3],
    ['error', [], 'Chưa tải được bài đã lưuKiểm tra mạng rồi bấm Thử lại.Thử lại', 0],
    ['ready', [], 'Chưa có bài nàoBài bạn làm trong giờ học sẽ tự hiện ở đây.', 0],
  ] as const)('%s with %j works', (status, works, text, skeletons) => {
    const { r } = screen({ status, works: [...works] });
    const body = r.container.querySelector('[data-part="saved-works"]')!;
    expect(body.textContent).toBe(`Bài đã lưuBài bạn làm trong giờ học tự lưu vào tài khoản. Mở lại xem bất cứ lúc nào.${text}`);
    expect(r.container.querySelectorAll('.saved-work-card-skeleton')).toHaveLength(skeletons);
    expect(r.queryByRole('tablist')).toBeNull();
  });

  it('retries a failed read', () => {
    const { props, r } = screen({ status: 'error' });
    fireEvent.click(r.getByRole('button', { name: 'Thử lại' }));
    expect(props.onRetry).toHaveBeenCalledOnce();
  });

  it('a chosen class that leaves the list falls back to all', () => {
    const works = [work(), work({ workspaceId: 'w2', subjectName: 'Tiếng Việt' })];
    const { props, r } = screen({ works });
    fireEvent.click(r.getByRole('tab', { name: 'Tiếng Việt 3A 1 bài' }));
    expect(r.getAllByRole('listitem').map((e) => e.getAttribute('data-work'))).toEqual(['w2']);
    r.rerender(<SavedWorks {...props} works={[works[0]!]} />);
    expect(r.getByRole('tab', { selected: true }).textContent).toBe('Tất cả 11 bài');
    expect(r.getAllByRole('listitem')).toHaveLength(1);
  });

  it('names the open button after the shown title, and a failed open offers a retry that opens again', async () => {
    const { props, r } = screen({ works: [work()] });
    fireEvent.click(r.getByRole('button', { name: 'Mở xem — bài Bảng của giáo viên — trang 3' }));
    await r.findByRole('alert');
    expect(r.getByRole('alert').textContent).toContain('Chưa tải được bài đã lưu');
    expect(document.activeElement?.textContent).toBe('Quay lại');
    await act(async () => fireEvent.click(r.getByRole('button', { name: 'Thử lại' })));
    await waitFor(() => expect(props.open).toHaveBeenCalledTimes(2));
    expect(props.open).toHaveBeenLastCalledWith('w1');
    fireEvent.click(r.getByRole('button', { name: 'Quay lại' }));
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Mở xem — bài Bảng của giáo viên — trang 3');
    expect(props.close).not.toHaveBeenCalled();
  });
});
