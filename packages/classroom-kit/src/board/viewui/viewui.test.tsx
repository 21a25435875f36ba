// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage, type BObject } from '../model/types';
import type { DrawListener } from '../engine/types';
import { RoomLanguageScope } from '../../i18n/language';
import { FollowPill } from './FollowPill';
import { MiniMap } from './MiniMap';
import { SelectionBar, type SelectionEngine } from './SelectionBar';
import { ZoomBar } from './ZoomBar';
import { ZoomMenu } from './ZoomMenu';

afterEach(cleanup);

/** An engine port whose view moves by hand and tells its draw listeners. */
function fakeView(zoom = 1, x = 0, y = 0) {
  const draws = new Set<DrawListener>();
  const page = newPage();
  const calls: unknown[][] = [];
  const e: SelectionEngine & { move(v: { x: number; y: number; zoom: number }): void; calls: unknown[][]; objects: typeof page.objects } = {
    display: { x, y, zoom },
    classView: { state: { classView: { x: 0, y: 0, zoom: 1 } } },
    calls,
    objects: page.objects,
    subscribe: () => () => {},
    subscribeDraw: (cb) => (draws.add(cb), () => void draws.delete(cb)),
    zoomStep: (d) => void calls.push(['zoomStep', d]),
    zoomFit: () => void calls.push(['zoomFit']),
    centerAt: (bx, by) => void calls.push(['centerAt', Math.round(bx), Math.round(by)]),
    viewGestureEnd: () => void calls.push(['viewGestureEnd']),
    followTeacher: () => void calls.push(['followTeacher']),
    page: () => page,
    duplicateSelection: () => void calls.push(['duplicate']),
    reorderSelection: (w) => void calls.push(['reorder', w]),
    deleteSelected: () => void calls.push(['delete']),
    editSelectedMath: () => (calls.push(['editMath']), true),
    move(v) {
      (this as { display: unknown }).display = v;
      for (const cb of [...draws]) cb('view');
    },
  };
  return e;
}

const ui = (o: Partial<{ ready: boolean; role: string; mode: 'follow' | 'free'; locked: boolean; away: boolean; zoomed: boolean }> = {}) => ({
  viewUi: { ready: true, role: 'follower', mode: 'follow' as const, locked: false, away: false, zoomed: false, ...o },
});

describe('ZoomBar', () => {
  it('shows nothing before the view is ready or while the teacher leads a locked view', () => {
    const e = fakeView();
    const { container, rerender } = render(<ZoomBar engine={e} state={ui({ ready: false })} />);
    expect(container.innerHTML).toBe('');
    rerender(<ZoomBar engine={e} state={ui({ locked: true })} />);
    expect(container.innerHTML).toBe('');
    rerender(<ZoomBar engine={e} state={ui({ role: 'solo' })} />);
    expect(screen.getByRole('group', { name: 'Thu phóng bảng' })).toBeTruthy();
  });

  it('follows the view: the percentage, fit and the limits of 100 % and 400 %', () => {
    const e = fakeView();
    render(<ZoomBar engine={e} state={ui()} />);
    expect((screen.getByRole('button', { name: 'Thu nhỏ' }) as HTMLButtonElement).disabled).toBe(true);
    act(() => e.move({ x: 100, y: 50, zoom: 2.504 }));
    const fit = screen.getByRole('button', { name: 'Vừa bảng (250%)' });
    expect(fit.textContent).toBe('250%');
    expect(fit.title).toBe('Vừa bảng (Ctrl + 0)');
    fireEvent.click(screen.getByRole('button', { name: 'Phóng to' }));
    fireEvent.click(screen.getByRole('button', { name: 'Thu nhỏ' }));
    fireEvent.click(fit);
    act(() => e.move({ x: 1200, y: 675, zoom: 4 }));
    expect((screen.getByRole('button', { name: 'Phóng to' }) as HTMLButtonElement).disabled).toBe(true);
    expect(e.calls).toEqual([['zoomStep', 1], ['zoomStep', -1], ['zoomFit']]);
  });

  it('speaks English in an English subject', () => {
    render(
      <RoomLanguageScope language="EN">
        <ZoomBar engine={fakeView(2)} state={ui()} />
      </RoomLanguageScope>,
    );
    expect(screen.getByRole('group', { name: 'Zoom the board' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Fit board (200%)' })).toBeTruthy();
  });
});

describe('ZoomMenu', () => {
  it('says the student follows the teacher while the view is locked', () => {
    render(<ZoomMenu engine={fakeView()} state={ui({ locked: true })} />);
    expect(screen.getByText('Đang nhìn theo giáo viên')).toBeTruthy();
  });

  it('offers in and out while possible, and fit only away from 100 %', () => {
    const e = fakeView(1.5);
    render(<ZoomMenu engine={e} state={ui({ mode: 'free' })} />);
    fireEvent.click(screen.getByRole('button', { name: 'Thu phóng 150%' }));
    const items = () => screen.getAllByRole('menuitem').map((b) => b.textContent);
    expect(items()).toEqual(['Phóng to', 'Thu nhỏ', 'Vừa bảng (100%)']);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Phóng to' }));
    expect(screen.queryAllByRole('menuitem')).toHaveLength(3);
    act(() => e.move({ x: 0, y: 0, zoom: 1 }));
    expect(items()).toEqual(['Phóng to']);
    act(() => e.move({ x: 0, y: 0, zoom: 2 }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Vừa bảng (100%)' }));
    expect(screen.queryAllByRole('menuitem')).toHaveLength(0);
    expect(e.calls).toEqual([['zoomStep', 1], ['zoomFit']]);
  });
});

describe('FollowPill', () => {
  it.each<[string, ReturnType<typeof ui>, string | null]>([
    ['following: no pill', ui(), null],
    ['on their own', ui({ mode: 'free' }), 'Bạn đang xem riêng'],
    ['on their own while the teacher moved', ui({ mode: 'free', away: true }), 'Giáo viên đang xem chỗ khác'],
    ['a solo board has no teacher to follow', ui({ role: 'solo', mode: 'free' }), null],
  ])('%s', (_, state, text) => {
    const e = fakeView(2);
    const { container } = render(<FollowPill engine={e} state={state} />);
    if (!text) return expect(container.innerHTML).toBe('');
    expect(screen.getByRole('status').textContent).toContain(text);
    fireEvent.click(screen.getByRole('button', { name: 'Về chỗ giáo viên đang dạy' }));
    expect(e.calls).toEqual([['followTeacher']]);
  });
});

describe('MiniMap', () => {
  const pages = [{ id: 'p1', idx: 0, deleted: false, thumb: 'data:image/png;base64,AA', load: 'ready' as const, ratio: 0.707 }];

  it('shows only while zoomed, with both views as rectangles', () => {
    const e = fakeView(2, 400, 225);
    const { container, rerender } = render(<MiniMap engine={e} state={{ ...ui(), pages, viewPageId: 'p1' }} />);
    expect(container.innerHTML).toBe('');
    rerender(<MiniMap engine={e} state={{ ...ui({ zoomed: true, mode: 'free' }), pages, viewPageId: 'p1' }} />);
    const map = screen.getByRole('img', { name: 'Bản đồ trang, đang phóng 200%' });
    const own = map.querySelector<HTMLElement>('.bminimap__own')!;
    expect([own.style.left, own.style.top, own.style.width, own.style.height]).toEqual(['25%', '25%', '50%', '50%']);
    expect(map.querySelector('.bminimap__teacher')).not.toBeNull();
    // A tall page's thumbnail is narrower and centred.
    const thumb = map.querySelector<HTMLElement>('.bminimap__thumb')!;
    expect(parseFloat(thumb.style.width)).toBeCloseTo(39.77, 1);
  });

  it('centres the view where it is pressed and dragged, unless the view is locked', () => {
    const e = fakeView(2);
    const { rerender } = render(<MiniMap engine={e} state={{ ...ui({ zoomed: true, mode: 'free' }), pages, viewPageId: 'p1' }} />);
    const map = screen.getByRole('img');
    vi.spyOn(map, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, width: 160, height: 90, right: 160, bottom: 90, x: 0, y: 0, toJSON: () => ({}) });
    fireEvent.pointerDown(map, { clientX: 80, clientY: 45, pointerId: 1 });
    fireEvent.pointerMove(map, { clientX: 120, clientY: 90, pointerId: 1 });
    fireEvent.pointerUp(map, { pointerId: 1 });
    expect(e.calls).toEqual([['centerAt', 800, 450], ['centerAt', 1200, 900], ['viewGestureEnd']]);
    rerender(<MiniMap engine={e} state={{ ...ui({ zoomed: true, locked: true }), pages, viewPageId: 'p1' }} />);
    fireEvent.pointerDown(screen.getByRole('img'), { clientX: 10, clientY: 10, pointerId: 2 });
    expect(e.calls).toHaveLength(3);
  });
});

describe('SelectionBar', () => {
  const obj = (id: string, o: Partial<BObject['props']> = {}, type = ObjectType.STROKE): BObject => ({ id, type, groupId: '', zKey: id, props: { points: [700, 400, 800, 450], size: 4, color: 'black', ...o } });
  const state = (selection: string[], tool: 'select' | 'pen' = 'select') => ({ ...ui(), tool, canWrite: true, selection, viewPageId: 'p1' });

  it('holds the commands and is named by the count', () => {
    const e = fakeView();
    e.objects.set('a', obj('a'));
    e.objects.set('b', obj('b'));
    render(<SelectionBar engine={e} state={state(['a', 'b'])} />);
    const bar = screen.getByRole('toolbar', { name: 'Đang chọn 2 mục' });
    expect([...bar.querySelectorAll('button')].map((b) => b.title)).toEqual(['Nhân đôi (Ctrl+D)', 'Lên trên cùng (])', 'Xuống dưới cùng ([)', 'Xoá (Delete)']);
    fireEvent.click(screen.getByRole('button', { name: 'Nhân đôi' }));
    fireEvent.click(screen.getByRole('button', { name: 'Lên trên cùng' }));
    fireEvent.click(screen.getByRole('button', { name: 'Xoá' }));
    expect(e.calls).toEqual([['duplicate'], ['reorder', 'front'], ['delete']]);
  });

  it('offers formula editing for one formula and nothing else for locked objects', () => {
    const e = fakeView();
    e.objects.set('m', obj('m', { points: [700, 400], text: 'x²', runs: [{ text: 'x²', math: 'x^2', color: 'black', fontSize: 30, bold: false, italic: false }], locked: true }, ObjectType.TEXT));
    render(<SelectionBar engine={e} state={state(['m'])} />);
    const buttons = screen.getByRole('toolbar', { name: 'Đang chọn 1 mục' }).querySelectorAll('button');
    expect([...buttons].map((b) => b.textContent)).toEqual(['√x Sửa công thức']);
    fireEvent.click(buttons[0]!);
    expect(e.calls).toEqual([['editMath']]);
  });

  it('for the photo just added holds only crop and delete', () => {
    const e = fakeView();
    e.objects.set('img', obj('img', { points: [], box: { x: 600, y: 300, w: 300, h: 200 } }, ObjectType.IMAGE));
    const photo = { id: 'img', onCrop: vi.fn(), onDelete: vi.fn() };
    render(<SelectionBar engine={e} state={state(['img'])} photo={photo} />);
    expect(screen.getByRole('toolbar', { name: 'Ảnh vừa thêm' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cắt / xoay' }));
    fireEvent.click(screen.getByRole('button', { name: 'Xoá ảnh' }));
    expect([photo.onCrop.mock.calls.length, photo.onDelete.mock.calls.length]).toEqual([1, 1]);
  });

  it.each<[string, Partial<ReturnType<typeof state>>, { x: number; y: number; zoom: number }]>([
    ['not with another tool', { tool: 'pen' }, { x: 0, y: 0, zoom: 1 }],
    ['not when the student may not write', { canWrite: false }, { x: 0, y: 0, zoom: 1 }],
    ['not when the selection is out of view', {}, { x: 1000, y: 0, zoom: 4 }],
  ])('hidden: %s', (_, over, view) => {
    const e = fakeView(view.zoom, view.x, view.y);
    e.objects.set('a', obj('a'));
    const { container } = render(<SelectionBar engine={e} state={{ ...state(['a']), ...over }} />);
    expect(container.innerHTML).toBe('');
  });
});
