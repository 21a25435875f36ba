// @vitest-environment jsdom
// The student's review screen from fixtures: the summary line and its
// entries, the tab keys, the open-state banners, the frames' fallbacks, the
// pending and refusal pages, and the teacher's formulas drawn as formulas.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import type { ReviewTab } from './logic';
import { ReviewDenied, ReviewPending, ReviewScreen, type ReviewScreenProps } from './ReviewScreen';
import type { MySession, TabData } from './types';
import { fixtureAt as at, staffHeader as header } from './staff/staff-fixture';
import { MathReady, setMathReady } from '../board/math/runtime';

afterEach(() => {
  cleanup();
  setMathReady(null);
});

const me: MySession = {
  participated: true,
  starsTotal: 2,
  quizCorrect: 3,
  quizTotal: 4,
  detail: {
    arrival: 'ON_TIME',
    lateMinutes: 0,
    leftEarlyMinutes: 6,
    present: true,
    firstArrivalAt: at(1),
    lobbyVisits: [at(0)],
    secondsInClass: 41 * 60,
    intervals: [
      { joinedAt: at(1), leftAt: at(12), leftReason: 'DROPPED', devicePlatform: 'WINDOWS' },
      { joinedAt: at(13), leftAt: at(34), leftReason: 'LEFT', devicePlatform: 'IPADOS' },
    ],
    stars: [{ reason: 'GOOD_WORK' }, { reason: 'ODD_ONE' }],
    stageTurns: [at(5)],
    handsRaised: 3,
  },
};

const data = (o: Partial<TabData> = {}): TabData => ({ items: [], quizRuns: [], groupRounds: [], ...o });

function Rig(o: Partial<ReviewScreenProps> & { start?: ReviewTab }) {
  const [tab, setTab] = useState<ReviewTab>(o.start ?? 'board');
  return (
    <ReviewScreen
      audience="student"
      header={header}
      me={me}
      tabData={{}}
      onNeedTab={vi.fn()}
      onRetryTab={vi.fn()}
      onBack={vi.fn()}
      onViewItem={vi.fn()}
      tab={tab}
      onTab={setTab}
      {...o}
    />
  );
}

describe('the student review screen', () => {
  it('draws the summary line with its entries and out-of-class times', () => {
    render(<Rig />);
    const summary = screen.getByRole('group', { name: 'Bạn trong buổi học' });
    expect(within(summary).getAllByText(/.+/).map((e) => e.textContent)).toEqual(expect.arrayContaining(['Đúng giờ', 'Về sớm 6 phút', '41/40 phút', '2 sao', '3 lần giơ tay', '1 lần lên bảng', '3/4 câu đúng']));
    expect(within(summary).getByText('2 sao').getAttribute('title')).toBe('Làm bài tốt, ODD_ONE');
    fireEvent.click(within(summary).getByRole('button', { name: 'Vào / ra' }));
    const entries = within(screen.getByRole('list', { name: 'Vào / ra lớp' }))
      .getAllByRole('listitem')
      .map((li) => li.textContent?.replace(/^\d\d:\d\d /, ''));
    expect(entries).toEqual(['Vào phòng chờ', 'Vào lớp (Windows)', 'Mất kết nối', 'Vào lại (iPad)', 'Rời lớp']);
  });

  it.each([
    [{ participated: false, detail: null }, 'Bạn không tham gia buổi này'],
    [null, 'Đang tổng hợp số liệu…'],
  ])('summary of %j reads %s', (mine, text) => {
    render(<Rig me={mine as MySession | null} />);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('moves round the tabs with the arrow keys, Home and End, the selected one alone in the Tab order', () => {
    const need = vi.fn();
    render(<Rig onNeedTab={need} />);
    const list = screen.getByRole('tablist');
    const selected = () => screen.getByRole('tab', { selected: true }).textContent;
    fireEvent.keyDown(list, { key: 'ArrowLeft' });
    expect(selected()).toBe('Quiz của bạn');
    fireEvent.keyDown(list, { key: 'Home' });
    expect(selected()).toBe('Bảng');
    fireEvent.keyDown(list, { key: 'ArrowRight' });
    expect(selected()).toBe('Học liệu');
    expect(screen.getAllByRole('tab').map((t) => t.tabIndex)).toEqual([-1, 0, -1, -1, -1]);
    expect(need.mock.calls.map((c) => c[0])).toEqual(['board', 'quiz', 'board', 'materials']);
  });

  it.each([
    [{ state: 'loading' }, 'Đang tải…'],
    [{ state: 'error' }, 'Chưa tải được buổi học. Kiểm tra mạng rồi bấm Thử lại.'],
    [{ state: 'forbidden' }, 'Bạn không có quyền xem buổi học này'],
    [{ state: 'ready', data: data() }, 'Buổi này không có bảng'],
  ] as const)('a board tab %j shows %s', (state, text) => {
    render(<Rig tabData={{ board: state }} />);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it.each([
    ['busy', 'Liên kết hết hạn — đang xin lại…'],
    ['error', 'Chưa mở được. Kiểm tra mạng rồi thử lại.'],
  ] as const)('the open state %s shows its banner first', (openState, text) => {
    const retry = vi.fn();
    render(<Rig openState={openState} onRetryOpen={retry} tabData={{ board: { state: 'ready', data: data() } }} />);
    expect(screen.getByRole('tabpanel').querySelector(':scope > :not(.rv-panel-mark)')?.textContent).toContain(text);
  });

  it.each([
    ['text/uri-list', 'https://www.youtube.com/watch?v=x', 'Học liệu này là liên kết YouTube. Mở trong thẻ trình duyệt mới để xem.'],
    ['text/uri-list', 'https://www.olm.vn/bai', 'Học liệu này là liên kết olm.vn. Mở trong thẻ trình duyệt mới để xem.'],
    ['text/uri-list', 'không phải địa chỉ', 'Học liệu này là liên kết — không xem trước được.'],
    ['application/zip', 'https://x/y.zip', 'Chưa xem trước được tệp này.'],
    ['image/png', null, 'Đang chuẩn bị…'],
  ])('a %s material at %s shows "%s", and is reported on view', (mime, url, text) => {
    const onView = vi.fn();
    const item = { id: 'material:tab1', kind: 'MATERIAL', title: 'Tệp', mime, reviewUrl: url };
    render(<Rig start="materials" onViewItem={onView} tabData={{ materials: { state: 'ready', data: data({ items: [item] }) } }} />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(onView).toHaveBeenCalledWith('material:tab1');
  });

  it('shows a PDF material in the PDF view, never in a frame of its own', () => {
    const item = { id: 'material:tab2', kind: 'MATERIAL', title: 'Phiếu.pdf', mime: 'application/pdf', reviewUrl: 'https://x/phieu.pdf?sig=1' };
    const { container } = render(<Rig start="materials" tabData={{ materials: { state: 'ready', data: data({ items: [item] }) } }} />);
    expect(container.querySelector('[data-part="review-frame"] [data-part="pdf-view"]')).not.toBeNull();
    expect(container.querySelector('iframe, embed, object')).toBeNull();
  });

  // Without the formula module (a readiness that finds none) a chip shows its text form, marked with its LaTeX.
  const chips = (el: Element | null) => [...(el?.querySelectorAll('.mt-math') ?? [])].map((c) => c.getAttribute('data-math'));
  const question = (o: Partial<TabData['quizRuns'][number]['questions'][number]>) => ({ itemNo: 1, type: 'SINGLE', prompt: '', options: [], keyVisible: true, ...o });
  const quizOf = (q: TabData['quizRuns'][number]['questions'][number], quizTitle = 'Phân số') => ({
    quiz: { state: 'ready' as const, data: data({ quizRuns: [{ quizRunId: 'r1', quizTitle, itemCount: 1, submitted: 1, total: 1, quizDeleted: false, questions: [q] }] }) },
  });
  it.each<[name: string, tab: ReviewTab, tabData: ReviewScreenProps['tabData'], where: string, latex: string[]]>([
    ['the quiz’s title', 'quiz', quizOf(question({}), 'Phân số $\\frac12$'), '.rv-quiz h2', ['\\frac12']],
    ['a question’s text', 'quiz', quizOf(question({ prompt: 'Tính $\\frac12$ + $x$' })), '.rv-prompt', ['\\frac12', 'x']],
    ['a choice', 'quiz', quizOf(question({ options: [{ index: 0, text: '$\\frac12$', isCorrect: true }] })), '[data-part="review-option"]', ['\\frac12']],
    ['the key of a short answer', 'quiz', quizOf(question({ type: 'SHORT', trueAnswer: '$\\frac12$', myText: 'một nửa', myCorrect: false })), '.rv-options', ['\\frac12']],
    ['a short answer typed as a formula', 'quiz', quizOf(question({ type: 'SHORT', myText: '1/2', myCorrect: true })), '.rv-options', ['\\frac{1}{2}']],
    [
      'a group task',
      'groups',
      { groups: { state: 'ready', data: data({ groupRounds: [{ roundNo: 1, task: 'Tô $\\frac12$ hình tròn', groups: [{ groupId: 'g1', label: 'Nhóm 1', memberNames: ['An'], workCount: 0 }] }] }) } },
      '.rv-task',
      ['\\frac12'],
    ],
  ])('teacher text with formulas: %s draws them as formulas', (_name, tab, tabData, where, latex) => {
    setMathReady(new MathReady({ engine: async () => null, fonts: undefined, setTimer: () => 0, clearTimer: () => undefined }));
    const { container } = render(<Rig start={tab} tabData={tabData} />);
    expect(chips(container.querySelector(where))).toEqual(latex);
    expect(container.querySelector(where)?.textContent).not.toContain('$');
  });

  it('keeps the sentence around a quiz title', () => {
    const { container } = render(<Rig start="quiz" tabData={quizOf(question({}), 'Phân số $x$')} />);
    expect(container.querySelector('.rv-quiz h2')?.textContent).toMatch(/^Quiz “Phân số .*x.*”$/);
  });

  it('shows the refusal and the pending frames with their buttons', () => {
    const back = vi.fn();
    const retry = vi.fn();
    const { unmount } = render(<ReviewDenied onBack={back} />);
    expect(screen.getByText('Buổi học chỉ mở cho giáo viên, trợ giảng của môn và học sinh của lớp.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Về Lớp của tôi' }));
    unmount();
    render(<ReviewPending audience="student" state="error" onRetry={retry} onBack={back} />);
    fireEvent.click(screen.getByRole('button', { name: 'Thử lại' }));
    expect([back.mock.calls.length, retry.mock.calls.length]).toEqual([1, 1]);
  });
});
