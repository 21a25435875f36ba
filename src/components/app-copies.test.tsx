// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Alert } from './alert';
import { Button } from './button';
import { Pattern } from './pattern';

afterEach(cleanup);

describe("the app's own components", () => {
  it('Button is always student size and swallows a busy submit', async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn((e: { preventDefault(): void }) => e.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <input aria-label="Mã trường" />
        <Button type="submit" variant="primary" busy>
          Đăng nhập
        </Button>
      </form>,
    );
    const button = screen.getByRole('button', { name: 'Đăng nhập' });
    expect(button.hasAttribute('data-student')).toBe(true);
    await user.type(screen.getByLabelText('Mã trường'), 'x{Enter}');
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it.each([
    ['empty', 'status', true],
    ['error', 'alert', false],
  ] as const)('Pattern %s: role %s, orbit drawn: %s', (kind, role, orbit) => {
    render(<Pattern kind={kind} icon="ph-book-open" title="Chưa có bài" />);
    const box = screen.getByRole(role);
    expect(box.dataset.state).toBe(kind);
    expect(!!box.querySelector('.app-orbit')).toBe(orbit);
    expect(box.classList.contains('kit-card')).toBe(true);
  });

  it.each([
    ['danger', 'alert', 'ph-warning-circle'],
    ['info', 'status', 'ph-info'],
    ['warning', 'status', 'ph-warning'],
    ['success', 'status', 'ph-check-circle'],
  ] as const)('Alert %s: role %s, icon %s', (kind, role, icon) => {
    render(<Alert kind={kind} title="Tiêu đề" />);
    expect(screen.getByRole(role).querySelector('use')?.getAttribute('href')).toBe(`#${icon}`);
  });
});
