// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Toast } from './toast';

afterEach(cleanup);

const host = () => document.querySelectorAll<HTMLElement>('[data-toast-host]');

describe('corner toast host', () => {
  it('draws one toast at a time in one host on the body, the newest first', () => {
    const first = render(<Toast corner>Đã lưu</Toast>);
    const second = render(<Toast corner>Đã gửi</Toast>);
    expect(host()).toHaveLength(1);
    expect(host()[0]?.parentElement).toBe(document.body);
    expect(screen.getAllByRole('status').map((el) => el.textContent)).toEqual(['Đã gửi']);

    second.unmount();
    expect(screen.getAllByRole('status').map((el) => el.textContent)).toEqual(['Đã lưu']);
    first.unmount();
    expect(host()).toHaveLength(0);
  });

  it('is a polite status whose warning icon makes it a warning', () => {
    render(
      <Toast corner icon="ph-warning">
        Mạng yếu
      </Toast>,
    );
    const toast = screen.getByRole('status');
    expect(toast.getAttribute('aria-live')).toBe('polite');
    expect(toast.dataset.state).toBe('warn');
    expect(toast.querySelector('use')?.getAttribute('href')).toBe('#ph-warning');
  });

  it.each([
    [{}, 'info', '#ph-check-circle'],
    [{ kind: 'warn' as const }, 'warn', '#ph-check-circle'],
  ])('defaults: %o -> %s', (props, state, icon) => {
    render(<Toast {...props}>Xong</Toast>);
    const toast = screen.getByRole('status');
    expect(toast.dataset.state).toBe(state);
    expect(toast.querySelector('use')?.getAttribute('href')).toBe(icon);
    expect(host()).toHaveLength(0);
  });

  it('offers one action with its spoken name', async () => {
    const user = userEvent.setup();
    const onClick = vi.fn();
    render(
      <Toast corner action={{ label: 'Hoàn tác', ariaLabel: 'Hoàn tác xoá bài', onClick }}>
        Đã xoá
      </Toast>,
    );
    await user.click(screen.getByRole('button', { name: 'Hoàn tác xoá bài' }));
    expect(onClick).toHaveBeenCalledOnce();
  });
});

describe('corner toast beside an element', () => {
  function dock(left: number, bottom: number): HTMLElement {
    const el = document.createElement('nav');
    el.id = 'dock';
    el.getBoundingClientRect = () => ({ left, bottom, right: left + 200, top: bottom - 60, width: 200, height: 60, x: left, y: bottom - 60, toJSON: () => ({}) });
    document.body.append(el);
    return el;
  }

  afterEach(() => document.getElementById('dock')?.remove());

  it('stands left of it with bottoms aligned, and re-measures on resize', () => {
    const el = dock(400, 700);
    const view = { w: window.innerWidth, h: window.innerHeight };
    const { unmount } = render(
      <Toast corner beside="#dock">
        Đã lưu
      </Toast>,
    );
    const box = host()[0]!;
    expect(box.dataset.place).toBe('beside');
    expect(box.style.right).toBe(`${view.w - 400 + 16}px`);
    expect(box.style.bottom).toBe(`${view.h - 700}px`);

    // Less than 280 px free to its left: back to the default corner.
    el.getBoundingClientRect = () => ({ left: 200, bottom: 700, right: 400, top: 640, width: 200, height: 60, x: 200, y: 640, toJSON: () => ({}) });
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(box.dataset.place).toBeUndefined();
    expect(box.style.right).toBe('');
    unmount();
  });

  it('keeps the default corner when the selector finds nothing', () => {
    render(
      <Toast corner beside="#nowhere">
        Đã lưu
      </Toast>,
    );
    expect(host()[0]?.dataset.place).toBeUndefined();
  });
});
