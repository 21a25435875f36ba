// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { Dialog } from './dialog';
import { Button } from './button';
import { modalOpen } from './focus';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Asker({ onCancel }: { onCancel?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button onClick={() => setOpen(true)}>Rời phòng chờ</Button>
      {open ? (
        <Dialog
          title="Rời phòng chờ?"
          text="Nếu rời bây giờ, lúc quay lại bạn sẽ phải xếp hàng chờ từ đầu."
          onCancel={onCancel ? () => setOpen(false) : undefined}
          actions={
            <>
              <Button onClick={() => setOpen(false)}>Ở lại chờ</Button>
              <Button variant="danger">Rời</Button>
            </>
          }
        />
      ) : null}
    </>
  );
}

describe('the confirmation dialog', () => {
  it('is a named, described modal over a scrim, with the safe answer focused', () => {
    render(<Asker />);
    fireEvent.click(screen.getByRole('button', { name: 'Rời phòng chờ' }));
    const dialog = screen.getByRole('dialog', { name: 'Rời phòng chờ?' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.getAttribute('aria-describedby') && document.getElementById(dialog.getAttribute('aria-describedby')!)?.textContent).toBe(
      'Nếu rời bây giờ, lúc quay lại bạn sẽ phải xếp hàng chờ từ đầu.',
    );
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Ở lại chờ' }));
    expect(modalOpen()).toBe(true);
  });

  it('keeps Tab inside: past the last answer to the first, before the first to the last', () => {
    render(<Asker />);
    fireEvent.click(screen.getByRole('button', { name: 'Rời phòng chờ' }));
    const [stay, leave] = [screen.getByRole('button', { name: 'Ở lại chờ' }), screen.getByRole('button', { name: 'Rời' })];
    leave.focus();
    fireEvent.keyDown(leave, { key: 'Tab' });
    expect(document.activeElement).toBe(stay);
    fireEvent.keyDown(stay, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(leave);
  });

  it.each([
    [true, false],
    [false, true],
  ])('Escape with a safe answer %s: still open %s', (cancel, stillOpen) => {
    render(<Asker onCancel={cancel} />);
    fireEvent.click(screen.getByRole('button', { name: 'Rời phòng chờ' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog') !== null).toBe(stillOpen);
  });

  it('gives the focus back to the button that opened it', () => {
    vi.useFakeTimers();
    render(<Asker />);
    const opener = screen.getByRole('button', { name: 'Rời phòng chờ' });
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByRole('button', { name: 'Ở lại chờ' }));
    act(() => void vi.runAllTimers());
    expect(document.activeElement).toBe(opener);
  });
});
