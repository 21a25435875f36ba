// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import type { PageInfo } from '../engine/types';
import { ReviewSlideLink } from './ReviewSlideLink';
import type { ReviewTab } from './review-tabs';

afterEach(cleanup);

const board: ReviewTab = { boardId: 'b', kind: 'board', title: '', materialKind: null, pageCount: 2, endHidden: false };
const material = (boardId: string, title: string, materialKind: string | null): ReviewTab => ({ boardId, kind: 'material', title, materialKind, pageCount: 12, endHidden: false });
const solution: PageInfo = { id: 'p2', idx: 1, deleted: false, thumb: null, load: 'ready', link: { boardId: 'deck', pageId: 's4', sourceIdx: 4 } };
const plain: PageInfo = { id: 'p1', idx: 0, deleted: false, thumb: null, load: 'ready' };

function card(tabs: ReviewTab[], viewPageId: string, language?: 'VI' | 'EN') {
  const state = { pages: [plain, solution], viewPageId };
  const engine = { subscribe: () => () => undefined, getState: () => state } as never;
  const { container } = render(<ReviewSlideLink engine={engine} tabs={tabs} language={language} />);
  const el = container.querySelector<HTMLElement>('[data-part="slide-link-card"]');
  return el && { state: el.dataset.state ?? 'linked', text: el.textContent?.trim() };
}

describe('the slide card over a reviewed page', () => {
  it.each([
    ['a slide of a listed deck', [board, material('deck', 'Bài giảng tuần 12.pptx', 'pptx')], 'p2', undefined, { state: 'linked', text: 'Slide 4 · Bài giảng tuần 12.pptx' }],
    ['a page of a listed file, its kind guessed from the name', [board, material('deck', 'Phiếu bài tập.pdf', null)], 'p2', undefined, { state: 'linked', text: 'Trang 4 · Phiếu bài tập.pdf' }],
    ['in English', [board, material('deck', 'Phiếu.pdf', 'pdf')], 'p2', 'EN', { state: 'linked', text: 'Page 4 · Phiếu.pdf' }],
    ['a source tab not in the list', [board, material('other', 'Khác.pdf', 'pdf')], 'p2', undefined, { state: 'gone', text: 'Học liệu này đã bị xoá' }],
    ['a page that answers no slide', [board, material('deck', 'Phiếu.pdf', 'pdf')], 'p1', undefined, null],
  ] as const)('%s', (_name, tabs, view, language, want) => {
    expect(card([...tabs], view, language)).toEqual(want);
  });

  it('shows nothing before the board is open', () => {
    const { container } = render(<ReviewSlideLink engine={null} tabs={[board]} />);
    expect(container.innerHTML).toBe('');
  });
});
