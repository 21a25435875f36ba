// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { Watermark, WATERMARK_COPIES } from './RoomFocus';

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
