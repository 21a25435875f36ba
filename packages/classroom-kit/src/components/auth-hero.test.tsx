// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/react';
import { AuthHero, dayPartOf, heroDate, schoolHour } from './auth-hero';

afterEach(() => cleanup());

describe('the greeting', () => {
  it.each<[number, string]>([
    [4, 'evening'],
    [5, 'morning'],
    [10, 'morning'],
    [11, 'noon'],
    [12, 'noon'],
    [13, 'afternoon'],
    [17, 'afternoon'],
    [18, 'evening'],
    [0, 'evening'],
  ])('at %i o’clock is %s', (hour, part) => {
    expect(dayPartOf(hour)).toBe(part);
  });

  it('takes the hour and the date in school time', () => {
    // 17:30 UTC on Monday the 9th is 00:30 on Tuesday the 10th in Vietnam.
    const t = Date.parse('2026-03-09T17:30:00Z');
    expect(schoolHour(t)).toBe(0);
    expect(heroDate(t)).toBe('Thứ Ba, 10 tháng 3');
  });
});

const greetings = { morning: 'Sáng', noon: 'Trưa', afternoon: 'Chiều', evening: 'Tối' };

describe('AuthHero', () => {
  it('stands in the screen’s title while the school is unknown, and hides its drawing from screen readers', () => {
    const { container, getByText, queryByRole } = render(
      <AuthHero greetings={greetings} title="Chào bạn!" text="Dễ thôi." foot="Chân" logoUrl="/l.png" now={() => Date.parse('2026-03-10T02:00:00Z')} />,
    );
    expect(getByText('Sáng')).toBeTruthy();
    expect(getByText('Chào bạn!')).toBeTruthy();
    expect(getByText('Dễ thôi.')).toBeTruthy();
    expect(queryByRole('img')).toBeNull();
    expect(container.querySelector('svg.kit-auth-hero-art')?.getAttribute('aria-hidden')).toBe('true');
    expect(container.querySelectorAll('svg.kit-auth-hero-art > g')).toHaveLength(8);
  });

  it('drops a logo that fails to load and keeps the name', () => {
    const { container, getByText, queryByText } = render(
      <AuthHero greetings={greetings} schoolName="Trường Hoa Sen" logoUrl="/l.png" title="Chào bạn!" foot="Chân" />,
    );
    expect(getByText('Trường Hoa Sen')).toBeTruthy();
    expect(queryByText('Chào bạn!')).toBeNull();
    fireEvent.error(container.querySelector('img')!);
    expect(container.querySelector('img')).toBeNull();
    expect(getByText('Trường Hoa Sen')).toBeTruthy();
  });
});
