// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { act, cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { boardT } from '../screens/texts';
import { PageStrip } from './PageStrip';
import { PagesPanel } from './PagesPanel';
import { rowScrollFor } from './strip-logic';
import type { PageStripProps, StripPage } from './types';

afterEach(cleanup);
const t = boardT('VI');

const page = (id: string, over: Partial<StripPage> = {}): StripPage => ({ id, thumb: null, load: 'ready', ...over });
const three = [page('a'), page('b', { title: 'Bài tập' }), page('c')];

function strip(over: Partial<PageStripProps>) {
  const props: PageStripProps = { t, pages: three, currentId: 'b', onGo: vi.fn(), onAdd: vi.fn(), onDelete: vi.fn(), onBackground: vi.fn(), ...over };
  return { props, ...render(<PageStrip {...props} />) };
}

describe('PageStrip', () => {
  it('read-only: a polite page pill with its suffix, and the end content', () => {
    strip({ readOnly: true, labelSuffix: ' · Slide', end: <span>cuối</span> });
    expect(screen.getByText('Trang 2/3 · Slide').getAttribute('aria-live')).toBe('polite');
    expect(screen.getByText('cuối')).toBeTruthy();
    expect(screen.queryAllByRole('button')).toEqual([]);
  });

  it('student strip: arrows, thumbnails named with titles, add, delete and the count', () => {
    strip({ student: true, canAdd: true });
    const names = within(screen.getByRole('group', { name: 'Các trang' }))
      .getAllByRole('button')
      .map((b) => b.getAttribute('aria-label'));
    expect(names).toEqual(['Trang trước', 'Trang 1', 'Trang 2 · Bài tập', 'Trang 3', 'Trang sau', 'Thêm trang', 'Xoá trang']);
    expect(screen.getByText('2/3')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Trang 2 · Bài tập' }).getAttribute('aria-current')).toBe('page');
  });

  it('with one page shows neither arrows nor the delete button', () => {
    strip({ student: true, canAdd: true, pages: [page('a')], currentId: 'a' });
    const names = screen.getAllByRole('button').map((b) => b.getAttribute('aria-label'));
    expect(names).toEqual(['Trang 1', 'Thêm trang']);
  });

  it('keeps the add button pressable at the limit, looking disabled with the reason', async () => {
    const user = userEvent.setup();
    const pages = Array.from({ length: 50 }, (_, i) => page(`p${i}`));
    const { props } = strip({ student: true, canAdd: true, pages, currentId: 'p0' });
    const add = screen.getByRole('button', { name: 'Thêm trang' });
    expect([add.getAttribute('aria-disabled'), add.getAttribute('title')]).toEqual(['true', 'Bảng đã đủ 50 trang']);
    await user.click(add);
    expect(props.onAdd).toHaveBeenCalledTimes(1);
  });

  it('moves between pages with Left, Right, Home and End, focus following', async () => {
    const user = userEvent.setup();
    const went: string[] = [];
    function Host() {
      const [at, setAt] = useState('b');
      return <PageStrip t={t} pages={three} currentId={at} student onGo={(id) => (went.push(id), setAt(id))} />;
    }
    render(<Host />);
    const current = screen.getByRole('button', { name: 'Trang 2 · Bài tập' });
    expect(current.tabIndex).toBe(0);
    act(() => current.focus());
    await user.keyboard('{ArrowRight}');
    await user.keyboard('{ArrowRight}');
    await user.keyboard('{Home}');
    await user.keyboard('{ArrowLeft}');
    await user.keyboard('{End}');
    // Past either end nothing moves.
    expect(went).toEqual(['c', 'a', 'c']);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Trang 3');
  });

  it.each<[string, Partial<StripPage>, string]>([
    ['an image', { thumb: 'data:image/png;base64,AA' }, 'img'],
    ['a failure', { load: 'error' }, '[data-icon="ph-warning"]'],
    ['a skeleton while loading', { load: 'loading' }, '.bps-skeleton'],
    ['a skeleton while the background is awaited', { thumbWait: true }, '.bps-skeleton'],
  ])('a thumbnail shows %s', (_, over, selector) => {
    strip({ student: true, pages: [page('a', over)], currentId: 'a' });
    expect(screen.getByRole('button', { name: 'Trang 1' }).querySelector(selector)).not.toBeNull();
  });

  it('full strip: the count button opens the pages panel; backgrounds keep the other half', async () => {
    const user = userEvent.setup();
    const pages = [page('a'), page('b', { background: 'chalk_green_dots' }), page('c', { deletable: false })];
    const { props } = strip({ canAdd: true, pages });
    const count = screen.getByRole('button', { name: 'Trang 2/3 — các trang, nền, xoá trang' });
    await user.click(count);
    const panel = screen.getByRole('dialog', { name: 'Các trang' });
    expect(document.activeElement?.getAttribute('aria-current')).toBe('page');
    expect(within(panel).queryByRole('button', { name: 'Xoá trang 3' })).toBeNull();
    expect(within(panel).getByRole('button', { name: 'Xoá trang 1' })).toBeTruthy();
    await user.click(within(panel).getByRole('radio', { name: 'Đen' }));
    await user.click(within(panel).getByRole('radio', { name: 'Kẻ ô' }));
    await user.click(within(panel).getByRole('radio', { name: 'Xanh' }));
    // Choosing the current colour does nothing.
    expect((props.onBackground as ReturnType<typeof vi.fn>).mock.calls).toEqual([['chalk_black_dots'], ['chalk_green_grid']]);
    await user.click(within(panel).getByRole('button', { name: 'Trang 1' }));
    expect(props.onGo).toHaveBeenCalledWith('a');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each<[string, Partial<PageStripProps>, string]>([
    ['without delete handler', { canAdd: true, onDelete: undefined }, 'Trang 2/3 — các trang, nền'],
    ['without adding rights', { canAdd: false }, 'Trang 2/3 — Các trang'],
  ])('names the count button %s', (_, over, name) => {
    strip(over);
    expect(screen.getByRole('button', { name })).toBeTruthy();
  });
});

describe('rowScrollFor', () => {
  it.each([
    ['a cell in view stays', 100, 300, 150, 80, 100],
    ['a cell left of the view scrolls to its start', 100, 300, 40, 80, 40],
    ['a cell right of the view scrolls to its end', 0, 300, 280, 80, 60],
  ])('%s', (_, scroll, width, left, cell, want) => {
    expect(rowScrollFor(scroll, width, left, cell)).toBe(want);
  });
});

describe('PagesPanel backgrounds', () => {
  it('the current page shows its colour and pattern; a swatch keeps the other half of the background', async () => {
    const onBackground = vi.fn();
    render(<PagesPanel t={t} pages={[page('a', { background: 'chalk_green_grid' })]} currentId="a" canAdd onBackground={onBackground} close={() => undefined} />);
    const colour = screen.getByRole('radiogroup', { name: t('bgColor') });
    const pattern = screen.getByRole('radiogroup', { name: t('bgPattern') });
    const checked = (g: HTMLElement) => within(g).getAllByRole('radio').filter((r) => r.getAttribute('aria-checked') === 'true').map((r) => r.getAttribute('aria-label'));
    expect([checked(colour), checked(pattern)]).toEqual([[t('bgGreen')], [t('patGrid')]]);
    await userEvent.click(within(colour).getByRole('radio', { name: t('bgWhite') }));
    await userEvent.click(within(pattern).getByRole('radio', { name: t('patDots') }));
    // The one already chosen changes nothing.
    await userEvent.click(within(pattern).getByRole('radio', { name: t('patGrid') }));
    expect(onBackground.mock.calls).toEqual([['grid'], ['chalk_green_dots']]);
  });
});
