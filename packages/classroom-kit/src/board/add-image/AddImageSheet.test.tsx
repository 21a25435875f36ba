// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BoardEngine } from '../engine/engine';
import { engineImageQueue } from '../student-image/queue-of';
import type { StudentImageBackend } from '../student-image/types';
import { AddImageSheet } from './AddImageSheet';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

/** Just what the button reads of its engine. */
function fakeEngine(): BoardEngine {
  const state = { viewPageId: 'p1', selection: [] };
  return {
    viewer: { id: 'u-an', isTeacher: false },
    getState: () => state,
    subscribe: () => () => {},
    selectedObjects: () => [],
    deleteSelected: () => {},
    placeImage: () => true,
    isDisposed: () => false,
  } as unknown as BoardEngine;
}

function backend(used: number, limit = 10): StudentImageBackend {
  return { upload: () => new Promise(() => {}), quota: async () => ({ counted: true, used, limit, maxBytes: 10 * 1024 * 1024 }) };
}

function withCameras(n: number) {
  const devices = Array.from({ length: n }, () => ({ kind: 'videoinput' }));
  vi.stubGlobal('navigator', { ...navigator, mediaDevices: { enumerateDevices: async () => devices } });
}

const photo = () => ({ file: new File([new Uint8Array(4)], 'anh.jpg', { type: 'image/jpeg' }), w: 4, h: 3 });

describe('the photo button', () => {
  it('is disabled with the server\u2019s 9 of 10 and one photo on its way, and says how far it is', async () => {
    withCameras(1);
    const engine = fakeEngine();
    render(<AddImageSheet engine={engine} kind="work" backend={backend(9)} />);
    const button = screen.getByRole('button', { name: 'Thêm ảnh' });
    await waitFor(() => expect(engineImageQueue(engine).getSnapshot().quota?.used).toBe(9));
    expect(button.getAttribute('aria-disabled')).toBeNull();
    act(() => void engineImageQueue(engine).add(photo(), 'p1'));
    expect(button.getAttribute('aria-disabled')).toBe('true');
    expect(screen.getByRole('status').textContent).toBe('Ảnh đang gửi… 0%');
    fireEvent.click(button);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('opens the file chooser at once on a computer without a camera', async () => {
    withCameras(0);
    const engine = fakeEngine();
    const { container } = render(<AddImageSheet engine={engine} kind="work" backend={backend(0)} />);
    const input = container.querySelector<HTMLInputElement>('input[type="file"]')!;
    const click = vi.spyOn(input, 'click').mockImplementation(() => {});
    await waitFor(() => expect(screen.getByRole('button', { name: 'Thêm ảnh' }).getAttribute('aria-haspopup')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Thêm ảnh' }));
    expect([click.mock.calls.length, screen.queryByRole('menu')]).toEqual([1, null]);
    expect(input.accept).toBe('image/jpeg,image/png,image/heic,image/heif,.heic,.heif');
  });

  it.each([
    ['work', 'Tối đa 10 ảnh mỗi bài, mỗi ảnh ≤ 10 MB — ảnh lớn tự thu nhỏ trước khi gửi.'],
    ['group', 'Tối đa 20 ảnh mỗi bảng nhóm, mỗi ảnh ≤ 10 MB — ảnh lớn tự thu nhỏ trước khi gửi.'],
  ] as const)('with a camera offers both sources and the %s board\u2019s limit; Escape closes and gives the focus back', async (kind, limitLine) => {
    withCameras(1);
    render(<AddImageSheet engine={fakeEngine()} kind={kind} backend={backend(0, kind === 'group' ? 20 : 10)} />);
    const button = screen.getByRole('button', { name: 'Thêm ảnh' });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Thêm ảnh' })).toBeTruthy());
    fireEvent.click(button);
    const menu = screen.getByRole('menu');
    expect([...menu.querySelectorAll('[role="menuitem"] span')].map((e) => e.textContent)).toEqual(['Chọn tệp', 'Chụp bằng webcam']);
    await waitFor(() => expect(menu.querySelector('.aim-limit')!.textContent).toBe(limitLine));
    fireEvent.keyDown(menu, { key: 'Escape' });
    expect([screen.queryByRole('menu'), document.activeElement]).toEqual([null, button]);
  });

  it('refuses a file over the allowed size before preparing it', async () => {
    withCameras(0);
    const toasts: string[] = [];
    const { container } = render(<AddImageSheet engine={fakeEngine()} kind="work" backend={backend(0)} onToast={(t) => toasts.push(t.text)} />);
    const input = container.querySelector<HTMLInputElement>('input[type="file"]')!;
    const big = new File([new Uint8Array(10 * 1024 * 1024 + 1)], 'big.jpg', { type: 'image/jpeg' });
    fireEvent.change(input, { target: { files: [big] } });
    await waitFor(() => expect(toasts).toEqual(['Ảnh lớn hơn 10 MB — chọn ảnh khác hoặc chụp lại']));
  });

  it('a refused tenth photo says the board is full and disables the button', async () => {
    withCameras(1);
    const engine = fakeEngine();
    const toasts: string[] = [];
    const full: StudentImageBackend = { upload: () => Promise.reject({ kind: 'limit', limit: 10 }), quota: async () => ({ counted: true, used: 9, limit: 10, maxBytes: 1 }) };
    render(<AddImageSheet engine={engine} kind="work" backend={full} onToast={(t) => toasts.push(t.text)} />);
    act(() => void engineImageQueue(engine).add(photo(), 'p1'));
    await waitFor(() => expect(toasts).toEqual(['Bài đã đủ 10 ảnh']));
    expect(screen.getByRole('button', { name: 'Thêm ảnh' }).getAttribute('aria-disabled')).toBe('true');
    expect(screen.getByRole('status').textContent).toBe('Bài đã đủ 10 ảnh');
  });
});
