// @vitest-environment jsdom
// The room's confirmation: the focus it takes and gives back, Escape as the
// safe answer, Tab kept on its enabled buttons, one run at a time, a failure
// that keeps it open; and the room title.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmDialog, RoomTitle, type ConfirmDialogProps } from './RoomPanels';

afterEach(cleanup);

const base = (o: Partial<ConfirmDialogProps> = {}): ConfirmDialogProps => ({
  title: 'Rời lớp?',
  text: 'Nếu rời bây giờ…',
  goLabel: 'Rời lớp',
  busyLabel: 'Đang rời…',
  safeLabel: 'Ở lại lớp',
  onGo: () => {},
  onSafe: () => {},
  danger: true,
  ...o,
});

function Opener(p: Partial<ConfirmDialogProps>) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>mở</button>
      {open ? <ConfirmDialog {...base(p)} onSafe={() => setOpen(false)} /> : null}
    </>
  );
}

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});
const tab = (shift = false) => fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: shift });
const name = () => document.activeElement?.textContent;

describe('ConfirmDialog', () => {
  it('is a modal named by its title and described by its text; buttons safe, alt, go', () => {
    render(<ConfirmDialog {...base({ alt: { label: 'Khác', onGo: () => {} } })} />);
    const d = screen.getByRole('dialog', { name: 'Rời lớp?' });
    expect(d.getAttribute('aria-modal')).toBe('true');
    expect(d.getAttribute('aria-describedby') && document.getElementById(d.getAttribute('aria-describedby')!)?.textContent).toBe('Nếu rời bây giờ…');
    expect([...d.querySelectorAll('button')].map((b) => [b.textContent, b.dataset.variant])).toEqual([
      ['Ở lại lớp', 'secondary'],
      ['Khác', 'secondary'],
      ['Rời lớp', 'danger'],
    ]);
  });

  it('focus: the safe button on opening, back to the opener on closing; Escape is the safe answer', async () => {
    vi.useFakeTimers();
    try {
      render(<Opener />);
      const opener = screen.getByText('mở');
      opener.focus();
      fireEvent.click(opener);
      expect(name()).toBe('Ở lại lớp');
      fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
      expect(screen.queryByRole('dialog')).toBeNull();
      act(() => void vi.runAllTimers());
      expect(document.activeElement).toBe(opener);
    } finally {
      vi.useRealTimers();
    }
  });

  it('the go button takes the focus when it is the main answer', () => {
    render(<ConfirmDialog {...base({ danger: false, goMain: true })} />);
    expect(name()).toBe('Rời lớp');
    expect(screen.getByText('Rời lớp').closest('button')!.dataset.variant).toBe('primary');
  });

  it('Tab and Shift-Tab cycle through the enabled buttons only', () => {
    render(<ConfirmDialog {...base({ alt: { label: 'Khác', onGo: () => {} } })} />);
    const seen = [name()];
    for (let i = 0; i < 3; i++) {
      tab();
      seen.push(name());
    }
    tab(true);
    seen.push(name());
    expect(seen).toEqual(['Ở lại lớp', 'Khác', 'Rời lớp', 'Ở lại lớp', 'Rời lớp']);
    cleanup();
    render(<ConfirmDialog {...base({ disabledReason: 'Đang Tập trung', alt: { label: 'Khác', onGo: () => {} } })} />);
    tab();
    expect(name()).toBe('Ở lại lớp');
  });

  it('runs go once at a time, busy label shown and the safe answer disabled, Escape ignored meanwhile', async () => {
    let settle!: () => void;
    const onGo = vi.fn(() => new Promise<void>((r) => (settle = r)));
    const onSafe = vi.fn();
    render(<ConfirmDialog {...base({ onGo, onSafe })} />);
    const go = screen.getByText('Rời lớp').closest('button')!;
    fireEvent.click(go);
    fireEvent.click(go);
    await flush();
    expect(onGo).toHaveBeenCalledTimes(1);
    expect(go.getAttribute('aria-busy')).toBe('true');
    expect(go.textContent).toContain('Đang rời…');
    expect(screen.getByText('Ở lại lớp').closest('button')!.disabled).toBe(true);
    fireEvent.keyDown(go, { key: 'Escape' });
    expect(onSafe).not.toHaveBeenCalled();
    settle();
    await flush();
    expect(go.getAttribute('aria-busy')).toBeNull();
  });

  it('a failure keeps it open with the error; a disabled reason stops go and describes it', async () => {
    const onGo = vi.fn(async () => {
      throw new Error('no');
    });
    render(<ConfirmDialog {...base({ onGo, errorText: 'Chưa rời được' })} />);
    fireEvent.click(screen.getByText('Rời lớp').closest('button')!);
    await flush();
    expect(screen.getByRole('alert').textContent).toContain('Chưa rời được');
    cleanup();
    const blocked = vi.fn();
    render(<ConfirmDialog {...base({ onGo: blocked, disabledReason: 'Đang Tập trung' })} />);
    const go = screen.getByText('Rời lớp').closest('button')!;
    fireEvent.click(go);
    await flush();
    expect(blocked).not.toHaveBeenCalled();
    expect(go.getAttribute('aria-disabled')).toBe('true');
    expect(document.getElementById(go.getAttribute('aria-describedby')!)?.textContent).toContain('Đang Tập trung');
  });
});

describe('RoomTitle', () => {
  it('subject · class, the subject alone without a class, the whole title as tooltip', () => {
    const { container, rerender } = render(<RoomTitle subjectName="Toán" className="3A" />);
    expect(container.querySelector('h1')!.textContent).toBe('Toán · 3A');
    expect(container.firstElementChild!.getAttribute('title')).toBe('Toán · 3A');
    rerender(<RoomTitle subjectName="Toán" className="" sub="Cô Lan" />);
    expect(container.querySelector('h1')!.textContent).toBe('Toán');
    expect(container.textContent).toContain('Cô Lan');
  });
});
