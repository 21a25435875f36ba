// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { NoticePage, type NoticePageProps } from './NoticePage';

afterEach(cleanup);

const base: NoticePageProps = {
  language: 'VI',
  audience: 'student',
  kind: 'ended',
  subjectName: 'Toán',
  className: '3A',
  endedAt: Date.parse('2026-12-19T03:30:00Z'),
  onHome: () => undefined,
  level: null,
  ageBand: null,
  nextWhen: null,
  myStars: null,
  myQuiz: null,
  clockOf: () => '10:30',
};

const page = (p: Partial<NoticePageProps>) => render(<NoticePage {...base} {...p} />);

describe('the ended page', () => {
  it('greets, names the end time, shows the stars with their reasons and the quiz score', () => {
    page({
      myStars: { visibility: 'ALL', myCount: 2, mine: [{ id: 's1', reason: 'SPOKE_WELL' }, { id: 's2', reason: 'HELPED_PEER' }] },
      myQuiz: { title: 'Phép nhân', correct: 3, n: 4 },
    });
    expect(screen.getByRole('heading').textContent).toBe('Buổi học đã xong — hẹn gặp lại bạn!');
    expect(screen.getByText('Toán · 3A kết thúc lúc 10:30. Cảm ơn bạn đã học cùng cả lớp.')).toBeTruthy();
    expect(screen.getByText('Hôm nay bạn nhận 2 sao')).toBeTruthy();
    expect(screen.getByText('Phát biểu hay')).toBeTruthy();
    expect(screen.getByText('Quiz “Phép nhân”: bạn đúng 3/4 câu')).toBeTruthy();
  });

  it('in English names the next lesson; a known band without one shows no line', () => {
    page({ language: 'EN', ageBand: 'TEEN', nextWhen: 'Mon 3/11 · 14:00' });
    expect(screen.getByText('Next lesson: Mon 3/11 · 14:00')).toBeTruthy();
    cleanup();
    page({ ageBand: 'LITTLE' });
    expect(screen.getByRole('heading').textContent).toBe('Buổi học xong rồi! Hẹn gặp lại nhé');
    expect(document.querySelector('[data-line]')).toBeNull();
  });

  it('warns of strokes lost at the end', () => {
    page({ lostOffline: true });
    expect(screen.getByText('Buổi học đã kết thúc. Nét vẽ lúc mất mạng chưa kịp gửi.')).toBeTruthy();
  });
});

describe('the other pages', () => {
  it.each<[string, Partial<NoticePageProps>, string]>([
    ['switched with a device', { kind: 'switched', deviceLabel: 'iPad của An' }, 'Bạn đang học trên iPad của An. Muốn học trên máy này, bấm Vào lớp ở Lớp của tôi.'],
    ['switched by link without a device', { kind: 'switched', link: true }, 'Bạn đang học trên một máy khác. Muốn học trên máy này, mở lại liên kết của bạn.'],
    ['another tab, in a student’s words', { kind: 'switched', otherTab: true }, 'Lớp này vừa mở ở một thẻ khác của trình duyệt nên thẻ này đã thoát. Học tiếp ở thẻ kia, hoặc bấm Vào lớp ở Lớp của tôi để học ở đây.'],
    ['removed at grade 1-2, expired', { kind: 'removed', level: 'G1_2', removed: { state: 'expired', offline: false, rejoining: false, onRejoin: () => undefined, failed: false } }, 'Hết lượt rồi, bạn chờ giáo viên cho vào lại nhé'],
  ])('%s', (_n, p, text) => {
    page(p);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('the lost page asks to rejoin; a link session has no home and no app bar', () => {
    const onRejoin = vi.fn();
    page({ kind: 'lost', onRejoin, noHome: true, appBar: { onHome: () => undefined, onSaved: () => undefined } });
    fireEvent.click(screen.getByText('Vào lớp'));
    expect(onRejoin).toHaveBeenCalledOnce();
    expect(screen.queryByText('Về Lớp của tôi')).toBeNull();
    expect(screen.queryByText('Bài đã lưu')).toBeNull();
  });

  it('the held board stays with a band above it, which turns to back online', () => {
    page({ kind: 'lost', heldBoard: <canvas data-testid="board" />, onRejoin: () => undefined, boardOnline: false });
    expect(screen.getByTestId('board')).toBeTruthy();
    expect(screen.getByText('Mất kết nối quá lâu')).toBeTruthy();
    cleanup();
    page({ kind: 'lost', heldBoard: <canvas />, onRejoin: () => undefined, boardOnline: true, level: 'G1_2' });
    expect(screen.getByText('Có mạng rồi!')).toBeTruthy();
  });

  it('removed, then readmitted: a failed rejoin shows the error with a retry, not the expired text', () => {
    page({ kind: 'removed', removed: { state: 'readmitted', offline: true, rejoining: false, onRejoin: () => undefined, failed: true } });
    expect(screen.getByText('Chưa thực hiện được. Kiểm tra mạng rồi bấm lại.')).toBeTruthy();
    expect(screen.getByText('Thử lại')).toBeTruthy();
    expect(screen.queryByText('Hết lượt vào lại, chờ giáo viên cho vào lại nhé')).toBeNull();
    expect(screen.getByText('Mất kết nối — ứng dụng tự nối lại')).toBeTruthy();
  });
});
