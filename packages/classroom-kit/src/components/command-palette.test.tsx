// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRoomT, RoomLanguageProvider, type RoomLanguage } from '../i18n';
import type { PaletteData, PaletteItem } from '../logic/palette-match';
import { useCommandPalette } from './command-palette';

afterEach(cleanup);
beforeEach(() => localStorage.clear());

function Room({ data, enabled = true, language = 'VI', extra }: { data: PaletteData; enabled?: boolean; language?: RoomLanguage; extra?: React.ReactNode }) {
  return (
    <RoomLanguageProvider language={language}>
      <Inner data={data} enabled={enabled} extra={extra} />
    </RoomLanguageProvider>
  );
}

function Inner({ data, enabled, extra }: { data: PaletteData; enabled: boolean; extra?: React.ReactNode }) {
  const t = useRoomT();
  const palette = useCommandPalette({ t, scope: 'hs', placeholder: t('cmdkPlaceholderHs'), enabled, source: () => data });
  return (
    <div>
      <textarea aria-label="Chat" />
      <button type="button">Trước</button>
      {extra}
      {palette.element}
    </div>
  );
}

function commands(run: (id: string) => void): PaletteData {
  const item = (id: string, label: string, more: Partial<PaletteItem> = {}): PaletteItem => ({ id, label, run: () => run(id), ...more });
  return {
    items: [
      item('mic', 'Bật mic', { keys: ['mod', 'shift', 'm'] }),
      item('cam', 'Bật camera', { keys: ['mod', 'shift', 'o'] }),
      item('timer', 'Đếm giờ'),
      item('focus', 'Tập trung'),
      item('keys', 'Xem phím tắt', { keys: ['?'] }),
      item('leave', 'Rời lớp…', { danger: true }),
      {
        id: 'react',
        label: 'Gửi cảm xúc',
        open: () => [item('r-heart', 'Thả tim'), item('r-clap', 'Vỗ tay')],
      },
    ],
  };
}

const rows = () => screen.queryAllByRole('option');
const selected = () => screen.getAllByRole('option').find((o) => o.getAttribute('aria-selected') === 'true')?.textContent;
const box = () => screen.getByRole('combobox');

describe('command palette', () => {
  it('opens with Ctrl+K while typing, with its texts, and the shortcut closes it again', async () => {
    const user = userEvent.setup();
    render(<Room data={commands(() => {})} />);
    await user.click(screen.getByLabelText('Chat'));
    await user.keyboard('{Control>}k{/Control}');
    expect(screen.getByRole('dialog', { name: 'Tìm nhanh' })).toBeTruthy();
    expect(box().getAttribute('placeholder')).toBe('Tìm lệnh…');
    expect(document.activeElement).toBe(box());
    expect(screen.getByText('Lệnh')).toBeTruthy();
    expect(screen.getByText('↑ ↓ chọn · Enter làm · Esc đóng')).toBeTruthy();
    await user.keyboard('{Control>}k{/Control}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByLabelText('Chat'));
  });

  it('finds "Đếm giờ" for "dem gio" and "Tập trung" by its initials, and says when nothing matches', async () => {
    const user = userEvent.setup();
    render(<Room data={commands(() => {})} />);
    await user.keyboard('{Control>}k{/Control}');
    await user.type(box(), 'dem gio');
    expect(rows().map((r) => r.textContent)).toEqual(['Đếm giờ']);
    await user.clear(box());
    await user.type(box(), 'tt');
    expect(rows().map((r) => r.textContent)).toEqual(['Tập trung']);
    await user.clear(box());
    await user.type(box(), 'zz');
    expect(rows()).toHaveLength(0);
    expect(screen.getByText('Không thấy “zz”.')).toBeTruthy();
    expect(document.querySelector('[aria-live="polite"]')?.textContent).toBe('0 kết quả');
  });

  it('moves with wrap-around, Home and End, and announces the row, its keys and the count', async () => {
    const user = userEvent.setup();
    render(<Room data={commands(() => {})} />);
    await user.keyboard('{Control>}k{/Control}');
    expect(selected()).toContain('Bật mic');
    const live = () => document.querySelector('[aria-live="polite"]')?.textContent;
    expect(live()).toBe('Bật mic (Ctrl Shift M) · 7 kết quả');
    // The danger row is always last.
    await user.keyboard('{ArrowUp}');
    expect(selected()).toBe('Rời lớp…');
    await user.keyboard('{ArrowDown}');
    expect(selected()).toContain('Bật mic');
    await user.keyboard('{End}');
    expect(selected()).toBe('Rời lớp…');
    await user.keyboard('{Home}{ArrowDown}');
    expect(selected()).toContain('Bật camera');
    expect(box().getAttribute('aria-activedescendant')).toBe(rows()[1]!.id);
    fireEvent.pointerMove(rows()[2]!);
    expect(selected()).toBe('Đếm giờ');
    expect(live()).toBe('Đếm giờ · 7 kết quả');
  });

  it('keeps its keys from the room: Tab and letters stop in the box', async () => {
    const user = userEvent.setup();
    const roomKeys = vi.fn();
    window.addEventListener('keydown', roomKeys);
    render(<Room data={commands(() => {})} />);
    await user.keyboard('{Control>}k{/Control}');
    roomKeys.mockClear();
    await user.keyboard('v{ArrowDown}{Tab}');
    expect(roomKeys).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(box());
    window.removeEventListener('keydown', roomKeys);
  });

  it('ignores keys during text composition', async () => {
    const user = userEvent.setup();
    const ran = vi.fn();
    render(<Room data={commands(ran)} />);
    fireEvent.keyDown(screen.getByLabelText('Chat'), { key: 'k', ctrlKey: true, isComposing: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.keyboard('{Control>}k{/Control}');
    fireEvent.keyDown(box(), { key: 'ArrowDown', isComposing: true });
    fireEvent.keyDown(box(), { key: 'Enter', isComposing: true });
    fireEvent.keyDown(box(), { key: 'Escape', keyCode: 229 });
    expect(ran).not.toHaveBeenCalled();
    expect(selected()).toContain('Bật mic');
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('runs the selected row with Enter, records it as recent, closes, and shows it under "Gần đây" next time', async () => {
    const user = userEvent.setup();
    const ran = vi.fn();
    render(<Room data={commands(ran)} />);
    screen.getByText('Trước').focus();
    await user.keyboard('{Control>}k{/Control}');
    await user.type(box(), 'cam{Enter}');
    expect(ran).toHaveBeenCalledWith('cam');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(JSON.parse(localStorage.getItem('moravine.palette.recent.hs')!)).toEqual(['cam']);
    await user.keyboard('{Control>}k{/Control}');
    expect(screen.getByText('Gần đây')).toBeTruthy();
    expect(rows()[0]!.textContent).toContain('Bật camera');
    // The recent command is not listed twice.
    expect(rows().filter((r) => r.textContent?.includes('Bật camera'))).toHaveLength(1);
  });

  it('never records a danger item as recent', async () => {
    const user = userEvent.setup();
    const ran = vi.fn();
    render(<Room data={commands(ran)} />);
    await user.keyboard('{Control>}k{/Control}');
    await user.type(box(), 'roi lop{Enter}');
    expect(ran).toHaveBeenCalledWith('leave');
    expect(localStorage.getItem('moravine.palette.recent.hs')).toBeNull();
  });

  it('returns focus after a command only when focus was lost', async () => {
    const user = userEvent.setup();
    const other = () => document.getElementById('other') as HTMLButtonElement;
    const data = commands((id) => {
      if (id === 'mic') other().focus();
    });
    render(<Room data={data} extra={<button id="other">Khác</button>} />);
    screen.getByText('Trước').focus();
    await user.keyboard('{Control>}k{/Control}{Enter}');
    await act(() => new Promise((r) => setTimeout(r, 5)));
    expect(document.activeElement).toBe(other());
    screen.getByText('Trước').focus();
    await user.keyboard('{Control>}k{/Control}');
    await user.type(box(), 'dem{Enter}');
    await act(() => new Promise((r) => setTimeout(r, 5)));
    expect(document.activeElement).toBe(screen.getByText('Trước'));
  });

  it('enters a second step, Backspace or Escape leave it, Escape clears the query first and then closes', async () => {
    const user = userEvent.setup();
    const ran = vi.fn();
    render(<Room data={commands(ran)} />);
    screen.getByText('Trước').focus();
    await user.keyboard('{Control>}k{/Control}');
    await user.type(box(), 'gui{Enter}');
    expect(box().getAttribute('placeholder')).toBe('Chọn việc…');
    expect((box() as HTMLInputElement).value).toBe('');
    expect(rows().map((r) => r.textContent)).toEqual(['Thả tim', 'Vỗ tay']);
    await user.keyboard('{Backspace}');
    expect(box().getAttribute('placeholder')).toBe('Tìm lệnh…');
    await user.type(box(), 'gui{Enter}vo');
    expect(rows().map((r) => r.textContent)).toEqual(['Vỗ tay']);
    await user.keyboard('{Escape}');
    expect((box() as HTMLInputElement).value).toBe('');
    expect(box().getAttribute('placeholder')).toBe('Chọn việc…');
    await user.keyboard('{Escape}');
    expect(box().getAttribute('placeholder')).toBe('Tìm lệnh…');
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByText('Trước'));
    expect(ran).not.toHaveBeenCalled();
  });

  it('records a second-step choice as its first-step command', async () => {
    const user = userEvent.setup();
    const ran = vi.fn();
    render(<Room data={commands(ran)} />);
    await user.keyboard('{Control>}k{/Control}');
    await user.type(box(), 'gui{Enter}{ArrowDown}{Enter}');
    expect(ran).toHaveBeenCalledWith('r-clap');
    expect(JSON.parse(localStorage.getItem('moravine.palette.recent.hs')!)).toEqual(['react']);
  });

  it('does not open while a confirmation is up, nor when disabled, nor on key repeat', async () => {
    const user = userEvent.setup();
    const { rerender } = render(<Room data={commands(() => {})} extra={<div className="scrim" />} />);
    await user.keyboard('{Control>}k{/Control}');
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<Room data={commands(() => {})} enabled={false} />);
    await user.keyboard('{Control>}k{/Control}');
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<Room data={commands(() => {})} />);
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true, repeat: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true, shiftKey: true });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes on Escape with focus strayed outside, and on a press outside', async () => {
    const user = userEvent.setup();
    render(<Room data={commands(() => {})} />);
    await user.keyboard('{Control>}k{/Control}');
    screen.getByText('Trước').focus();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.keyboard('{Control>}k{/Control}');
    fireEvent.pointerDown(screen.getByLabelText('Chat'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('runs a row by pointer', async () => {
    const user = userEvent.setup();
    const ran = vi.fn();
    render(<Room data={commands(ran)} />);
    await user.keyboard('{Control>}k{/Control}');
    await user.click(screen.getByText('Đếm giờ'));
    expect(ran).toHaveBeenCalledWith('timer');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('speaks English in an English subject', async () => {
    const user = userEvent.setup();
    render(<Room data={commands(() => {})} language="EN" />);
    await user.keyboard('{Control>}k{/Control}');
    expect(screen.getByRole('dialog', { name: 'Quick search' })).toBeTruthy();
  });
});
