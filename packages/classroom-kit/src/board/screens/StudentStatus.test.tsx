// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { HandPinLayer } from './HandPinLayer';
import userEvent from '@testing-library/user-event';
import { StudentStatus } from './StudentStatus';
import { OfflineBanner, offlineText } from './NoticeBox';
import { boardT } from './texts';
import { pinAt, pinPlace } from './pins';

afterEach(cleanup);
const t = boardT('VI');

describe('StudentStatus', () => {
  it.each([
    ['granted', 'G3_5', 'Bạn được viết'],
    ['granted', 'G6_12', 'Được viết'],
    ['all', 'G3_5', 'Cả lớp đang được viết'],
    ['all', 'G1_2', 'Cả lớp được viết'],
  ] as const)('%s at %s reads %s, titled the same', (mode, level, text) => {
    render(<StudentStatus t={t} level={level} mode={mode} closed={false} />);
    expect(screen.getByText(text).closest('[title]')?.getAttribute('title')).toBe(text);
  });

  it('offers reading aloud at G1_2 only, and only with a voice', async () => {
    const user = userEvent.setup();
    const onSpeak = vi.fn();
    const { rerender } = render(<StudentStatus t={t} level="G1_2" mode="granted" closed={false} onSpeak={onSpeak} />);
    await user.click(screen.getByRole('button', { name: 'Nghe đọc to' }));
    expect(onSpeak).toHaveBeenCalledWith('Bạn được viết');
    rerender(<StudentStatus t={t} level="G1_2" mode="granted" closed={false} />);
    expect(screen.queryByRole('button', { name: 'Nghe đọc to' })).toBeNull();
    rerender(<StudentStatus t={t} level="G3_5" mode="granted" closed={false} onSpeak={onSpeak} />);
    expect(screen.queryByRole('button', { name: 'Nghe đọc to' })).toBeNull();
  });

  it('on stage offers going back to the seat; closed shows the lock pill then the children', async () => {
    const user = userEvent.setup();
    const onBack = vi.fn();
    const { rerender, container } = render(<StudentStatus t={t} level="G3_5" mode="onboard" closed={false} onBack={onBack} />);
    await user.click(screen.getByRole('button', { name: 'Về chỗ' }));
    expect(onBack).toHaveBeenCalled();
    rerender(
      <StudentStatus t={t} level="G3_5" mode="granted" closed>
        <button type="button">Xuất PNG</button>
      </StudentStatus>,
    );
    expect(container.textContent).toBe('Chỉ xem — buổi đã kết thúc' + 'Xuất PNG');
  });

  it('read-only shows only its children, or nothing', () => {
    const { container } = render(<StudentStatus t={t} level="G3_5" mode="readonly" closed={false} />);
    expect(container.innerHTML).toBe('');
  });
});

describe('OfflineBanner', () => {
  it.each([
    ['offline', 2, 'Mất kết nối — nét sẽ gửi khi có mạng'],
    ['sending', 2, 'Đang gửi nét vẽ lúc mất mạng…'],
    ['sending', 0, 'Đang gửi thay đổi…'],
    ['waiting', 1, 'Có nét chưa gửi — sẽ tự gửi khi có mạng'],
    ['waiting', 0, 'Có thay đổi chưa gửi — sẽ tự gửi khi có mạng'],
    ['full', 0, 'Hết chỗ lưu tạm — chờ có mạng'],
  ] as const)('%s with %i strokes: %s', (kind, count, text) => {
    expect(offlineText(t, kind, count)).toBe(text);
  });

  it('makes the full queue an alert', () => {
    render(<OfflineBanner t={t} kind="full" count={0} />);
    expect(screen.getByRole('alert').textContent).toBe('Hết chỗ lưu tạm — chờ có mạng');
  });
});

describe('hand pins', () => {
  it.each([
    ['the page at fit', { x: 8000, y: 4500 }, { x: 0, y: 0, zoom: 1 }, { left: 50, top: 50 }],
    ['zoomed into the top left', { x: 4000, y: 2250 }, { x: 0, y: 0, zoom: 2 }, { left: 50, top: 50 }],
    ['outside the zoomed view', { x: 12000, y: 4500 }, { x: 0, y: 0, zoom: 2 }, null],
  ] as const)('places a pin on %s', (_, p, view, want) => {
    expect(pinPlace(p, view)).toEqual(want);
  });

  it('catches the next press while armed, places the pin, and shows only pins in view', () => {
    const onPin = vi.fn();
    const pins = [
      { id: 'a', name: 'An', x: 8000, y: 4500, mine: true },
      { id: 'b', name: 'Bình', x: 15000, y: 100, mine: false },
    ];
    const { container } = render(<HandPinLayer view={{ x: 0, y: 0, zoom: 2 }} pins={pins} armed onPin={onPin} catchLabel="Chạm" />);
    expect([...container.querySelectorAll('.bst-pin')].map((li) => [li.textContent, li.hasAttribute('data-mine')])).toEqual([['An', true]]);
    const layer = screen.getByRole('button', { name: 'Chạm' });
    layer.getBoundingClientRect = () => ({ left: 0, top: 0, width: 800, height: 450, right: 800, bottom: 450, x: 0, y: 0, toJSON: () => ({}) });
    fireEvent.pointerDown(layer, { clientX: 400, clientY: 225 });
    expect(onPin).toHaveBeenCalledWith(4000, 2250);
  });

  it('turns a press into tenths of a unit through the view, clamped to the page', () => {
    expect(pinAt(0.5, 0.5, { x: 400, y: 225, zoom: 2 })).toEqual({ x: 8000, y: 4500 });
    expect(pinAt(1.2, -0.1, { x: 0, y: 0, zoom: 1 })).toEqual({ x: 16000, y: 0 });
  });
});
