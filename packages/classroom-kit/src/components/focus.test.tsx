// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { focusLost, modalOpen, trapTab, useFocusRescue, useReturnFocus } from './focus';

afterEach(cleanup);

function Panel({ children }: { children?: React.ReactNode }) {
  useReturnFocus();
  return (
    <div
      data-testid="panel"
      onKeyDown={(e) => {
        trapTab(e, e.currentTarget);
      }}
    >
      {children ?? (
        <>
          <button type="button">Một</button>
          <button type="button" disabled>
            Tắt
          </button>
          <input type="hidden" />
          <span tabIndex={-1}>Không</span>
          <div hidden>
            <button type="button">Ẩn</button>
          </div>
          <a href="#x">Hai</a>
          <span tabIndex={0}>Ba</span>
        </>
      )}
    </div>
  );
}

describe('trapTab', () => {
  it('cycles Tab and Shift+Tab through the ring, skipping what Tab cannot reach', async () => {
    const user = userEvent.setup();
    render(<Panel />);
    screen.getByText('Ba').focus();
    await user.tab();
    expect(document.activeElement).toBe(screen.getByText('Một'));
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(screen.getByText('Ba'));
  });

  it('sends focus from outside the box to its first (Tab) or last (Shift+Tab) element', () => {
    render(
      <>
        <button type="button">Ngoài</button>
        <Panel />
      </>,
    );
    const box = screen.getByTestId('panel');
    screen.getByText('Ngoài').focus();
    const tab = (shiftKey: boolean) => {
      const e = { key: 'Tab', shiftKey, defaultPrevented: false, preventDefault() { this.defaultPrevented = true; } };
      return [trapTab(e, box), e.defaultPrevented];
    };
    expect(tab(false)).toEqual([true, true]);
    expect(document.activeElement).toBe(screen.getByText('Một'));
    screen.getByText('Ngoài').focus();
    expect(tab(true)).toEqual([true, true]);
    expect(document.activeElement).toBe(screen.getByText('Ba'));
    // In the middle of the ring the browser moves on by itself.
    screen.getByText('Hai').focus();
    expect(tab(false)).toEqual([false, false]);
  });

  it('swallows Tab in a box with nothing to focus', async () => {
    const user = userEvent.setup();
    render(
      <Panel>
        <p tabIndex={-1}>Trống</p>
      </Panel>,
    );
    screen.getByText('Trống').focus();
    await user.tab();
    expect(document.activeElement).toBe(screen.getByText('Trống'));
  });
});

describe('focus rescue and return', () => {
  function Room({ grab = false }: { grab?: boolean }) {
    const [open, setOpen] = useState(false);
    const [step, setStep] = useState(0);
    const target = () => document.getElementById('home');
    useFocusRescue(step, target);
    return (
      <div>
        <button type="button" id="home">
          Nhà
        </button>
        <button type="button" onClick={() => setOpen(true)}>
          Mở
        </button>
        {open && (
          <Panel>
            <button type="button" autoFocus={grab} onClick={() => setOpen(false)}>
              Đóng
            </button>
          </Panel>
        )}
        {step === 0 && (
          <button type="button" onClick={() => setStep(1)}>
            Tiếp
          </button>
        )}
      </div>
    );
  }

  it.each([
    ['nothing in the panel takes focus', false],
    ['a child of the panel takes focus as it opens', true],
  ])('gives focus back to the opener one tick after the panel goes: %s', async (_name, grab) => {
    const user = userEvent.setup();
    render(<Room grab={grab} />);
    await user.keyboard('{Tab}{Tab}{Enter}');
    expect(document.activeElement).toBe(grab ? screen.getByText('Đóng') : screen.getByText('Mở'));
    await user.click(screen.getByText('Đóng'));
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(document.activeElement).toBe(screen.getByText('Mở'));
  });

  it('rescues focus lost with the element that held it', async () => {
    const user = userEvent.setup();
    render(<Room />);
    await user.click(screen.getByText('Tiếp'));
    expect(document.activeElement).toBe(screen.getByText('Nhà'));
  });

  it('tells lost focus and open modals', () => {
    document.body.focus();
    expect(focusLost()).toBe(true);
    render(
      <div>
        <div role="dialog" aria-modal="true" data-testid="palette">
          <input aria-label="Tìm" />
        </div>
      </div>,
    );
    screen.getByLabelText('Tìm').focus();
    expect(focusLost()).toBe(false);
    expect(modalOpen()).toBe(true);
    expect(modalOpen(screen.getByTestId('palette'))).toBe(false);
  });
});
