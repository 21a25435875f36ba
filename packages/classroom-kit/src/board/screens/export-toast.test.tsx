// @vitest-environment jsdom
// The PNG export's toast says which file it wrote and where it went.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import type { BoardEngine } from '../engine/engine';
import { boardT } from './texts';
import type { BoardToast } from './toast-of';

const saved = vi.hoisted(() => ({ files: [] as string[], fail: false }));
vi.mock('../export/export', () => ({
  exportPng: () => (saved.fail ? Promise.resolve(null) : Promise.resolve(new Blob(['png']))),
}));
vi.mock('./export-png', async (original) => ({
  ...(await original<typeof import('./export-png')>()),
  downloadBlob: (_: Blob, name: string) => void saved.files.push(name),
}));

const { useExportPng } = await import('./board-effects');

afterEach(() => {
  cleanup();
  saved.files = [];
  saved.fail = false;
});

const engine = { getState: () => ({ viewPageId: 'p2' }), pagePosition: () => 2 } as unknown as BoardEngine;

async function exportOnce(language: 'VI' | 'EN'): Promise<BoardToast | undefined> {
  let run: () => void = () => undefined;
  const toasts: BoardToast[] = [];
  function Probe() {
    run = useExportPng(engine, boardT(language), (t) => toasts.push(t), language);
    return null;
  }
  render(<Probe />);
  await act(async () => {
    run();
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
  return toasts[0];
}

describe('the export toast', () => {
  it.each([
    ['VI', 'bang-trang-2.png', 'Đã xuất trang 2 ra PNG', 'Tệp bang-trang-2.png nằm trong thư mục Tải về.'],
    ['EN', 'board-page-2.png', 'Page 2 exported as PNG', 'board-page-2.png is in your Downloads folder.'],
  ] as const)('in %s names %s and the Downloads folder', async (language, file, text, detail) => {
    const toast = await exportOnce(language);
    expect(saved.files).toEqual([file]);
    expect(toast).toMatchObject({ text, detail, kind: 'info' });
  });

  it('a failed export says so, with no file and no folder', async () => {
    saved.fail = true;
    const toast = await exportOnce('VI');
    expect(saved.files).toEqual([]);
    expect(toast?.kind).toBe('warn');
    expect(toast?.detail).toBeUndefined();
  });
});
