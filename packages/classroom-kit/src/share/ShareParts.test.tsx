// @vitest-environment jsdom
// The share's pieces as the student sees them: the bar per phase, the
// problem note per problem and shell, the dock button's looks and presses,
// and the frame's pill.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { kitTables } from '../i18n/tables';
import type { Lookup } from '../i18n/language';
import { KidShareBar, KidShareProblem, ShareDockButton, ShareView } from './ShareParts';
import { studentShareButton, type CaptureProblem, type MyShare, type ShellKind } from './model';

const vi_ = kitTables.vi.room as Record<string, string>;
const t = ((key: string, o?: Record<string, unknown>) => (vi_[key] ?? key).replace(/\{\{(\w+)\}\}/g, (_m, k: string) => String(o?.[k] ?? ''))) as Lookup;

afterEach(cleanup);

describe('the share bar', () => {
  it.each<[string, MyShare, string]>([
    ['picking', { phase: 'picking', shareId: null, label: null, staged: false }, 'Đang chọn màn hình…'],
    ['opening', { phase: 'opening', shareId: null, label: null, staged: false }, 'Đang mở chia sẻ…'],
    ['live, waiting for the teacher', { phase: 'live', shareId: 's', label: null, staged: false }, 'Bạn đang chia sẻ màn hình · Giáo viên sẽ chiếu cho cả lớp khi sẵn sàng'],
    ['live on the stage', { phase: 'live', shareId: 's', label: null, staged: true }, 'Cả lớp đang thấy màn của bạn'],
  ])('%s, with a stop always pressable', (_n, mine, text) => {
    const onStop = vi.fn();
    render(<KidShareBar mine={mine} t={t} onStop={onStop} />);
    expect(screen.getByRole('region', { name: 'Chia sẻ màn hình' }).textContent).toContain(text);
    fireEvent.click(screen.getByRole('button', { name: 'Dừng chia sẻ' }));
    expect(onStop).toHaveBeenCalledOnce();
  });
});

describe('the problem note', () => {
  it.each<[CaptureProblem, ShellKind, string, string | null, boolean]>([
    ['unsupported', 'browser', 'Trình duyệt này chưa chia sẻ màn hình được — mở lớp bằng Chrome hoặc Edge', null, false],
    ['failed', 'windows', 'Chưa mở được chia sẻ. Kiểm tra mạng rồi thử lại.', null, true],
    ['blocked', 'macos', 'Máy Mac chưa cho Moravine quay màn hình', 'Mở Cài đặt hệ thống → Quyền riêng tư & Bảo mật → Ghi màn hình → bật Moravine, rồi bấm Chia sẻ lần nữa.', true],
    ['blocked', 'linux', 'Máy chưa cho Moravine quay màn hình', null, true],
    ['blocked', 'browser', 'Máy chưa cho Moravine quay màn hình', null, true],
  ])('%s on the %s shell', (problem, shell, title, help, again) => {
    const onAgain = vi.fn();
    const onDismiss = vi.fn();
    render(<KidShareProblem problem={problem} shell={shell} t={t} onAgain={onAgain} onDismiss={onDismiss} />);
    const note = screen.getByRole('status');
    expect(note.querySelector('strong')?.textContent).toBe(title);
    expect(note.querySelector('p')?.textContent ?? null).toBe(help);
    expect(!!screen.queryByRole('button', { name: 'Chia sẻ lần nữa' })).toBe(again);
    fireEvent.click(screen.getByRole('button', { name: 'Đóng' }));
    expect(onDismiss).toHaveBeenCalledOnce();
  });
});

describe('the dock button', () => {
  const slot = { shareId: 's', sharerId: 'u-binh', sharerName: 'Trần Thị Bình', sharerGender: null, role: 'STUDENT', startedAt: '' } as const;
  it.each([
    ['free: presses start', studentShareButton(true, null, 'me', false), 'Chia sẻ màn hình', 'off', 1],
    ['own share: pressed', studentShareButton(true, null, 'me', true), 'Chia sẻ màn hình', 'on', 1],
    ['held by a classmate: locked, the reason in its name, the press does nothing', studentShareButton(true, slot, 'me', false), 'Chia sẻ màn hình — Bạn Trần Thị Bình đang chia sẻ — đợi bạn xong nhé', 'locked', 0],
  ])('%s', (_n, button, name, state, presses) => {
    const onPress = vi.fn();
    render(<ShareDockButton button={button} t={t} onPress={onPress} />);
    const b = screen.getByRole('button', { name });
    expect(b.dataset.state).toBe(state);
    fireEvent.click(b);
    expect(onPress).toHaveBeenCalledTimes(presses);
  });
  it('is not there when sharing is not allowed', () => {
    render(<ShareDockButton button={studentShareButton(false, null, 'me', false)} t={t} onPress={() => {}} />);
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('the share frame', () => {
  it.each([
    ['a viewer with the source', { mode: 'viewer' as const, name: 'Cô Lan', source: 'cửa sổ Slides.pptx' }, 'Cô Lan đang chia sẻ · cửa sổ Slides.pptx'],
    ['a viewer without a source', { mode: 'viewer' as const, name: 'Trần Thị Bình' }, 'Trần Thị Bình đang chia sẻ'],
    ['the presenter', { mode: 'presenter' as const }, 'Cả lớp đang thấy khung này'],
  ])('%s', (_n, p, pill) => {
    const { container } = render(<ShareView track={null} t={t} {...p} />);
    expect(container.querySelector('[data-part="share-pill"]')?.textContent).toBe(pill);
  });
  it('the stopped cover tells students they see the class again', () => {
    const { container } = render(<ShareView track={null} mode="viewer" name="Cô Lan" stopped t={t} />);
    expect(container.querySelector('[data-part="share-stopped"]')?.textContent).toBe('Giáo viên đã dừng chia sẻBạn đã thấy lại giáo viên và các bạn.');
  });
});
