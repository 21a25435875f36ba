// @vitest-environment jsdom
// A locked entry button opens by itself on the minute, without a reload.

import { afterEach, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import type { LessonFieldsFragment } from '../api';
import { initI18n } from '../i18n';
import { entryButton, lessonLive } from '../lib/entry';
import { useMinuteClock } from '../screens/my-day-hooks';
import { ClassCard } from './ClassCard';

const lesson: LessonFieldsFragment = {
  subjectId: 'sub-1',
  subjectName: 'Toán',
  className: '3A',
  channelSessionId: null,
  title: null,
  source: 'SCHOOL',
  channelName: null,
  date: '2026-03-10',
  startTime: '14:00',
  endTime: '14:35',
  startsAt: '2026-03-10T14:00:00+07:00',
  endsAt: '2026-03-10T14:35:00+07:00',
  status: 'UPCOMING',
  role: 'STUDENT',
  linkSlug: 'toan-3a',
  teacher: { fullName: 'Trần Văn Minh', gender: 'MALE' },
  entry: { state: 'NOT_YET', opensAt: null, sessionId: null },
};

function Card() {
  const at = useMinuteClock(Date.now);
  return (
    <ClassCard lesson={lesson} shown={lessonLive(lesson, at)} button={entryButton(lesson.entry, lesson.startsAt, at)} entering={false} onEnter={() => {}} />
  );
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it('counts down from an hour before opening and opens at 13:45', () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(Date.parse('2026-03-10T12:44:30+07:00'));
  render(
    <I18nextProvider i18n={initI18n(createInstance())}>
      <Card />
    </I18nextProvider>,
  );
  const button = () => screen.getByRole('button') as HTMLButtonElement;
  expect(button().textContent).toBe('Mở lúc 13:45');
  expect(button().disabled).toBe(true);
  expect(screen.getByText('Thầy Trần Văn Minh')).toBeTruthy();
  expect(screen.getByText('Sắp bắt đầu')).toBeTruthy();
  act(() => void vi.advanceTimersByTime(30_000));
  expect(button().textContent).toBe('Còn 60 phút');
  act(() => void vi.advanceTimersByTime(59 * 60_000));
  expect(button().textContent).toBe('Còn 1 phút');
  act(() => void vi.advanceTimersByTime(60_000));
  expect(button().textContent).toBe('Vào lớp');
  expect(button().disabled).toBe(false);
});
