// @vitest-environment jsdom
// The staff view from fixtures: the summary card's figures and legend, the
// students tab's filters, search and empty states, and the teachers tab.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import type { ReviewTab } from '../logic';
import type { StudentDetail, TabStates } from '../types';
import { StaffReview } from './StaffReview';
import { fixtureAt as at, fixtureStaff, fixtureStudents, staffHeader, summaryOf } from './staff-fixture';

afterEach(cleanup);

const header = staffHeader;
const rows = fixtureStudents;
const staff = fixtureStaff;

function Rig({ summary = summaryOf(), students = rows, initialTab = 'students' as ReviewTab, loadDetail = undefined as ((id: string) => Promise<StudentDetail>) | undefined, tabData = {} as TabStates }) {
  const [tab, setTab] = useState<ReviewTab>(initialTab);
  return (
    <StaffReview
      header={header}
      summary={summary}
      students={students}
      staff={staff}
      tabData={tabData}
      onNeedTab={vi.fn()}
      onRetryTab={vi.fn()}
      onBack={vi.fn()}
      onViewItem={vi.fn()}
      tab={tab}
      onTab={setTab}
      loadDetail={loadDetail}
    />
  );
}

const names = () => screen.queryAllByRole('row').slice(1).map((r) => within(r).getAllByRole('button')[0]!.textContent?.replace(/^[A-ZĐ]{1,2}/, ''));

describe('the staff review', () => {
  it.each([
    [summaryOf(), '27/30', 'có mặt · 90 %'],
    [summaryOf({ rosterTotal: 25 }), '27/25', 'có mặt · 100 %'],
    [summaryOf({ totalStudents: 0, present: 0, onTime: 0, late: 0, absent: 0 }), '0/0', 'có mặt · 0 %'],
  ])('shows presence of %j as %s, %s', (summary, fraction, percent) => {
    render(<Rig summary={summary} />);
    const card = screen.getByText('Điểm danh').closest('[data-part="review-presence"]') as HTMLElement;
    expect(within(card).getByText(fraction)).toBeTruthy();
    expect(card.textContent).toContain(percent);
  });

  it('offers "Về sớm" only when someone left early, and the active legend button returns to all', () => {
    render(<Rig initialTab="board" />);
    expect(screen.queryByText(/^Về sớm/)).toBeNull();
    const card = within(screen.getByText('Điểm danh').closest('[data-part="review-presence"]') as HTMLElement);
    fireEvent.click(card.getByRole('button', { name: 'Vắng 3' }));
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Học sinh');
    expect(names()).toEqual(['Phạm Đức']);
    expect(screen.getByRole('row', { name: /Phạm Đức/ }).textContent).toContain('chờ');
    fireEvent.click(card.getByRole('button', { name: 'Vắng 3', pressed: true }));
    expect(names()).toEqual(['Lê Thị An', 'Trần Văn Bình', 'Phạm Đức']);
  });

  it('searches names without diacritics and clears the filter when nothing matches', () => {
    render(<Rig />);
    const search = screen.getByRole('searchbox', { name: 'Tìm học sinh' });
    fireEvent.change(search, { target: { value: 'duc' } });
    expect(names()).toEqual(['Phạm Đức']);
    fireEvent.change(search, { target: { value: 'zz' } });
    expect(screen.getByText('Không có học sinh nào khớp bộ lọc')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Xoá bộ lọc' }));
    expect(names()).toHaveLength(3);
  });

  it('says so when the lesson has no students', () => {
    render(<Rig students={[]} />);
    expect(screen.getByText('Buổi này chưa có học sinh')).toBeTruthy();
  });

  it('lists teachers and assistants with their time in class', () => {
    render(<Rig initialTab="teachers" />);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Giáo viên (2)');
    const table = screen.getByRole('table');
    const lan = within(table).getByRole('row', { name: /Nguyễn Thị Lan/ });
    expect(within(lan).getByText('30 phút')).toBeTruthy();
    const minh = within(table).getByRole('row', { name: /Hà Minh/ });
    expect(minh.textContent).toContain('Không vào lớp');
    expect(within(table).queryByText('Khách')).toBeNull();
  });

  it('opens a student in the drawer, steps to the next with the arrow key, and closes back to the row', async () => {
    const detail: StudentDetail = {
      arrival: 'LATE',
      lateMinutes: 7,
      present: true,
      intervals: [{ joinedAt: at(7), leftAt: at(40), leftReason: 'ENDED' }],
      stars: [],
      quizzes: [{ quizRunId: 'q', quizTitle: 'Ôn tập', itemCount: 3, correctCount: 1, answers: [{ itemNo: 1, answered: true, correct: true }, { itemNo: 2, answered: true, correct: false }] }],
      handsRaised: null,
    };
    const load = vi.fn(async (_id: string) => detail);
    render(<Rig loadDetail={load} />);
    fireEvent.click(within(screen.getByRole('row', { name: /Lê Thị An/ })).getByRole('button'));
    const drawer = await screen.findByRole('dialog', { name: 'Lê Thị An' });
    expect(drawer.textContent).toContain('1 / 3');
    await waitFor(() => expect(within(drawer).getAllByRole('listitem').map((li) => li.textContent).slice(-3)).toEqual(['✓', '✗', '–']));
    expect(within(drawer).getByText('Chưa có sao.')).toBeTruthy();
    expect(within(drawer).getByText('Giơ tay —')).toBeTruthy();
    fireEvent.keyDown(drawer, { key: 'ArrowRight' });
    expect(screen.getByRole('dialog', { name: 'Trần Văn Bình' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'ArrowRight' });
    const absent = screen.getByRole('dialog', { name: 'Phạm Đức' });
    await waitFor(() => expect(within(absent).getByText('Em không vào lớp buổi này')).toBeTruthy());
    expect(within(absent).getByText(/^Chờ ở phòng chờ từ \d\d:\d\d, chưa được cho vào\.$/)).toBeTruthy();
    expect(load.mock.calls.map((c) => c[0])).toEqual(['s2', 's1', 's3']);
    fireEvent.keyDown(absent, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    ['https://x/p1.png', false, 'Chưa lưu được. Kiểm tra mạng rồi thử lại.'],
    [null, true, null],
  ])('a board page at %s has "Lưu ảnh trang" disabled: %s, and a failed save says %s', async (url, disabled, failure) => {
    const fetching = vi.spyOn(globalThis, 'fetch').mockRejectedValue(new Error('offline'));
    const item = { id: 'board:b:p1', kind: 'BOARD', title: '', defaultTitleSeq: 1, mime: 'image/png', reviewUrl: url };
    render(<Rig initialTab="board" tabData={{ board: { state: 'ready', data: { items: [item], quizRuns: [], groupRounds: [] } } }} />);
    const save = screen.getByRole('button', { name: 'Lưu ảnh trang' }) as HTMLButtonElement;
    expect(save.disabled).toBe(disabled);
    if (failure) {
      fireEvent.click(save);
      expect(await screen.findByText(failure)).toBeTruthy();
      expect(fetching).toHaveBeenCalledWith(url);
    }
    fetching.mockRestore();
  });

  it('tells staff which materials students saw at the end', () => {
    const items = [
      { id: 'material:a', kind: 'MATERIAL', title: 'Phiếu', mime: 'application/zip', visibleToStudentsAtEnd: true },
      { id: 'material:b', kind: 'MATERIAL', title: 'Đáp án', mime: 'application/zip', visibleToStudentsAtEnd: false },
    ];
    render(<Rig initialTab="materials" tabData={{ materials: { state: 'ready', data: { items, quizRuns: [], groupRounds: [] } } }} />);
    expect(screen.getByRole('button', { name: /Phiếu/ }).textContent).toContain('Hiện với học sinh');
    expect(screen.getByRole('button', { name: /Đáp án/ }).textContent).toContain('Ẩn với học sinh');
  });

  it('shows a quiz run by question and by student, the key only where it is visible', () => {
    const run = {
      quizRunId: 'r1',
      quizTitle: 'Ôn tập',
      itemCount: 2,
      submitted: 2,
      total: 3,
      quizDeleted: false,
      questions: [
        { itemNo: 1, type: 'SINGLE', prompt: 'Một?', keyVisible: true, answeredStudents: 2, correctStudents: 1, options: [{ index: 0, text: 'A', isCorrect: true, chosenCount: 1 }, { index: 1, text: 'B', isCorrect: false, chosenCount: 1 }] },
        { itemNo: 2, type: 'SINGLE', prompt: 'Hai?', keyVisible: false, answeredStudents: 1, correctStudents: 0, options: [{ index: 0, text: 'C', isCorrect: true, chosenCount: 0 }] },
      ],
      students: [
        { studentId: 's2', displayName: 'Lê Thị An', correctCount: 1, answers: [{ itemNo: 1, answered: true, correct: true }] },
        { studentId: 's1', displayName: 'Trần Văn Bình', correctCount: 0, answers: [] },
      ],
    };
    render(<Rig initialTab="quiz" tabData={{ quiz: { state: 'ready', data: { items: [], quizRuns: [run], groupRounds: [] } } }} />);
    expect(screen.getByText('2 câu · đã nộp 2/3 · 25 % đúng')).toBeTruthy();
    const stats = screen.getByText('1/2 em đúng · 50 %').closest('section') as HTMLElement;
    expect(within(stats).getAllByText('Đáp án đúng')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: /^Câu 2/ }));
    expect(screen.queryByText('Đáp án đúng')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Theo học sinh' }));
    const cells = (name: string) => within(screen.getByRole('row', { name: new RegExp(name) })).getAllByRole('cell').map((c) => c.textContent);
    expect(cells('Lê Thị An')).toEqual(['✓', '–', 'Đúng 1/2']);
    expect(cells('Trần Văn Bình')).toEqual(['·', '·', '—']);
  });

  it('lists every student A→Z in the works tab, without work as a card out of the Tab order, and steps between works', () => {
    const page = (owner: string, n: number) => ({ id: `workspace:w-${owner}:p${n}`, kind: 'WORKSPACE', title: '', defaultTitleSeq: n, mime: 'image/png', ownerName: owner });
    const items = [page('Trần Văn Bình', 1), page('Lê Thị An', 1), page('Lê Thị An', 2)];
    render(<Rig initialTab="works" tabData={{ works: { state: 'ready', data: { items, quizRuns: [], groupRounds: [] } } }} />);
    const cards = screen.getAllByText(/Lê Thị An|Trần Văn Bình|Phạm Đức/).map((e) => e.textContent);
    expect(cards).toEqual(['Lê Thị An', 'Trần Văn Bình', 'Phạm Đức']);
    expect(screen.getByText('Chưa có bài').closest('[data-part="review-work"]')?.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: /Lê Thị An/ }));
    const dialog = screen.getByRole('dialog', { name: 'Bài của Lê Thị An' });
    expect(within(dialog).getByText('1/2')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Em sau' }));
    expect(screen.getByRole('dialog', { name: 'Bài của Trần Văn Bình' })).toBeTruthy();
    expect((within(screen.getByRole('dialog')).getByRole('button', { name: 'Em sau' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [800, true],
    [1000, false],
  ])('on a window %d px high the summary card is compact from the start: %s', (height, compact) => {
    const was = window.innerHeight;
    Object.defineProperty(window, 'innerHeight', { value: height, configurable: true });
    render(<Rig />);
    expect(screen.getByText('Điểm danh').closest('section')?.hasAttribute('data-compact')).toBe(compact);
    Object.defineProperty(window, 'innerHeight', { value: was, configurable: true });
  });
});
