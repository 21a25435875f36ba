// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RoomLanguageProvider, useRoomT } from '../i18n';
import { useHsKeysSheet } from './keys-sheet';

afterEach(cleanup);

function Room({ enabled = true, modal = false }: { enabled?: boolean; modal?: boolean }) {
  return (
    <RoomLanguageProvider language="VI">
      <Inner enabled={enabled} modal={modal} />
    </RoomLanguageProvider>
  );
}

function Inner({ enabled, modal }: { enabled: boolean; modal: boolean }) {
  const { sheet, open } = useHsKeysSheet(useRoomT(), enabled);
  return (
    <div>
      <input aria-label="Chat" />
      <button type="button" onClick={open}>
        Xem phím tắt
      </button>
      {modal && <div className="scrim" />}
      {sheet}
    </div>
  );
}

describe('shortcut sheet', () => {
  it('opens on "?" with focus on its close button, lists both groups, and Escape brings focus back', async () => {
    const user = userEvent.setup();
    render(<Room />);
    screen.getByText('Xem phím tắt').focus();
    await user.keyboard('?');
    const sheet = screen.getByRole('dialog', { name: 'Phím tắt' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Đóng phím tắt' }));
    const mine = within(sheet).getByRole('region', { name: 'Của bạn' });
    expect(within(mine).getAllByRole('definition').map((d) => d.textContent)).toEqual([
      'Tìm nhanh',
      'Bật / tắt mic',
      'Bật / tắt camera',
      'Giơ tay / Hạ tay',
      'Mở / đóng Chat',
      'Phím tắt',
    ]);
    expect(within(mine).getAllByRole('term')[1]!.textContent).toBe('CtrlShiftM');
    const board = within(sheet).getByRole('region', { name: 'Bảng' });
    expect(within(board).getAllByRole('definition').map((d) => d.textContent)).toEqual([
      'Chọn',
      'Bút',
      'Tô sáng',
      'Tẩy',
      'Chữ',
      'Công thức',
      'Hoàn tác',
      'Làm lại',
    ]);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByText('Xem phím tắt'));
  });

  it('"?" closes it again, and Tab stays inside', async () => {
    const user = userEvent.setup();
    render(<Room />);
    await user.click(screen.getByText('Xem phím tắt'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Đóng phím tắt' }));
    await user.keyboard('?');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('ignores "?" while typing, with Ctrl or Alt held, on repeat, while a modal is open, and when disabled', async () => {
    const user = userEvent.setup();
    const { rerender } = render(<Room />);
    await user.click(screen.getByLabelText('Chat'));
    await user.keyboard('?');
    expect((screen.getByLabelText('Chat') as HTMLInputElement).value).toBe('?');
    fireEvent.keyDown(document.body, { key: '?', ctrlKey: true });
    fireEvent.keyDown(document.body, { key: '?', altKey: true });
    fireEvent.keyDown(document.body, { key: '?', repeat: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<Room modal />);
    fireEvent.keyDown(document.body, { key: '?' });
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<Room enabled={false} />);
    fireEvent.keyDown(document.body, { key: '?' });
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<Room />);
    fireEvent.keyDown(document.body, { key: '?' });
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});
