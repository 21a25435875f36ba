// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Button, type ButtonProps } from './button';

afterEach(cleanup);

function FormWith(props: { busy?: boolean; onSubmit: () => void; onClick?: () => void; extra?: Partial<ButtonProps> }) {
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        props.onSubmit();
      }}
    >
      <input aria-label="Mã trường" />
      <input aria-label="Mật khẩu" type="password" />
      <Button type="submit" variant="primary" busy={props.busy} busyLabel="Đang gửi…" onClick={props.onClick} {...props.extra}>
        Gửi
      </Button>
    </form>
  );
}

describe('Button while busy', () => {
  it('submits by pointer and by Enter in a field while idle (the fixture can submit)', async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn();
    render(<FormWith onSubmit={onSubmit} />);
    await user.click(screen.getByRole('button'));
    await user.type(screen.getByLabelText('Mã trường'), 'abc{Enter}');
    expect(onSubmit).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['a pointer click', async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button'))],
    ['Enter on the button', async (user: ReturnType<typeof userEvent.setup>) => {
      screen.getByRole('button').focus();
      await user.keyboard('{Enter}');
    }],
    ['Enter in a field of its form', async (user: ReturnType<typeof userEvent.setup>) => user.type(screen.getByLabelText('Mật khẩu'), 'x{Enter}')],
  ])('swallows %s: no click handler, no submit', async (_, act) => {
    const user = userEvent.setup();
    const onSubmit = vi.fn();
    const onClick = vi.fn();
    render(<FormWith busy onSubmit={onSubmit} onClick={onClick} />);
    await act(user);
    expect(onClick).not.toHaveBeenCalled();
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it('keeps focus when it turns busy, stays enabled and says so', async () => {
    const user = userEvent.setup();
    const { rerender } = render(<FormWith onSubmit={() => {}} />);
    const button = screen.getByRole<HTMLButtonElement>('button');
    await user.click(button);
    expect(button).toBe(document.activeElement);
    rerender(<FormWith busy onSubmit={() => {}} />);
    expect(screen.getByRole('button')).toBe(button);
    expect(document.activeElement).toBe(button);
    expect(button.disabled).toBe(false);
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(button.dataset.state).toBe('sending');
    expect(button.dataset.variant).toBe('primary');
    expect(screen.getByRole('button', { name: 'Đang gửi…' })).toBe(button);
  });

  it('says its own label while busy when no busy label is given', () => {
    render(<Button busy>Lưu</Button>);
    expect(screen.getByRole('button', { name: 'Lưu' }).dataset.state).toBe('sending');
  });
});

describe('Button states', () => {
  it.each<[string, Partial<ButtonProps>, string, boolean]>([
    ['plain', {}, 'default', true],
    ['disabled', { disabled: true }, 'disabled', false],
    ['aria-disabled', { 'aria-disabled': true }, 'disabled', false],
    ['busy wins over disabled', { busy: true, 'aria-disabled': true }, 'sending', false],
  ])('%s', async (_, props, state, clicks) => {
    const user = userEvent.setup();
    const onClick = vi.fn();
    render(
      <Button {...props} onClick={onClick}>
        Bấm
      </Button>,
    );
    const button = screen.getByRole('button');
    expect(button.dataset.state).toBe(state);
    expect(button.dataset.component).toBe('Comp_Button');
    await user.click(button);
    expect(onClick).toHaveBeenCalledTimes(clicks ? 1 : 0);
  });

  it('is a plain button unless asked to submit', () => {
    render(<Button>Bấm</Button>);
    expect(screen.getByRole('button').getAttribute('type')).toBe('button');
  });
});
