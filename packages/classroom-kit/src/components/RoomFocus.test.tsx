// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { FullscreenCard, Watermark, WATERMARK_COPIES } from './RoomFocus';

afterEach(cleanup);

describe('Watermark', () => {
  it('draws the text 96 times, hidden from assistive technology and the pointer', () => {
    const { container } = render(<Watermark text="An · an.nguyen" sending />);
    const w = container.querySelector<HTMLElement>('[data-component="Comp_Watermark"]')!;
    expect(w.getAttribute('aria-hidden')).toBe('true');
    expect(w.style.pointerEvents).toBe('none');
    expect(w.hasAttribute('data-sending')).toBe(true);
    expect(WATERMARK_COPIES).toBe(96);
    expect([...w.children].filter((c) => c.textContent === 'An · an.nguyen')).toHaveLength(96);
  });

  it('draws nothing without text', () => {
    for (const text of ['', '   ', null, undefined]) {
      expect(render(<Watermark text={text} />).container.innerHTML).toBe('');
      cleanup();
    }
  });
});

describe('FullscreenCard', () => {
  it.each([
    ['VI', 'Giáo viên bật chế độ Tập trung', 'Lớp học sẽ hiện toàn màn hình để bạn tập trung nghe giáo viên.', 'Vào chế độ tập trung'],
    ['EN', 'Your teacher turned on Focus', 'The class will fill your screen so you can focus.', 'Go full screen'],
  ] as const)('asks in %s with one focused button that goes full screen', (language, title, text, button) => {
    const onGo = vi.fn();
    render(<FullscreenCard language={language} onGo={onGo} />);
    const dialog = screen.getByRole('dialog', { name: title });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    screen.getByText(text);
    const go = screen.getByRole('button', { name: button });
    expect(document.activeElement).toBe(go);
    fireEvent.click(go);
    expect(onGo).toHaveBeenCalledTimes(1);
  });
});
