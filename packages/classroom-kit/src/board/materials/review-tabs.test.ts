import { describe, expect, it } from 'vitest';
import { pagesAsSlides, stepTab, type ReviewTab } from './review-tabs';

const tab = (boardId: string, title = '', materialKind: string | null = null): ReviewTab => ({ boardId, kind: 'material', title, materialKind, pageCount: 1, endHidden: false });

describe('legacy review tabs', () => {
  it.each([
    [{ materialKind: 'pptx', title: 'a.pdf' }, true],
    [{ materialKind: 'pdf', title: 'a.pptx' }, false],
    [{ materialKind: null, title: 'Bài giảng.PPTX' }, true],
    [{ materialKind: null, title: 'Phiếu.pdf' }, false],
  ])('%j pages as slides: %s', (t, slides) => {
    expect(pagesAsSlides(t)).toBe(slides);
  });

  it('steps round the tabs both ways', () => {
    const tabs = [tab('a'), tab('b'), tab('c')];
    expect([stepTab(tabs, 'c', 1)?.boardId, stepTab(tabs, 'a', -1)?.boardId, stepTab(tabs, 'x', 1)]).toEqual(['a', 'c', null]);
  });
});
