import { describe, expect, it } from 'vitest';
import { insertedSourceOf, pageLabelOf, type LabelPage } from './labels';

const p = (id: string, sourceIdx: number | null = null, o: Partial<LabelPage> = {}): LabelPage => ({ id, deleted: false, sourceIdx, ...o });
const deck = [p('s1', 1), p('s2', 2), p('ins'), p('s3', 3), p('s4', 4)];

describe('page labels', () => {
  it.each<[string, Parameters<typeof pageLabelOf>, object]>([
    ['the class board', ['board', null, [p('a'), p('b'), p('c')], 'b', 0], { key: 'bPageOf', n: 2, m: 3 }],
    ['the class board, page unknown', ['board', null, [p('a'), p('b')], 'x', 0], { key: 'bPageOf', n: 1, m: 2 }],
    ['a shared screen', ['screen', null, [], '', 0], { key: 'mediaKidShareSrc' }],
    ['a group’s work presented (no file)', ['material', null, [p('a'), p('b', null, { deleted: true }), p('c')], 'c', 0], { key: 'bPageOf', n: 2, m: 2 }],
    ['a slide', ['material', 'pptx', deck, 's4', 12], { key: 'mediaSlideOf', n: 4, m: 12 }],
    ['a page inserted after slide 2', ['material', 'pptx', deck, 'ins', 12], { key: 'mediaIns', n: 2 }],
    ['an old tab without a count: the largest slide', ['material', 'ppt', deck, 's3', 0], { key: 'mediaSlideOf', n: 3, m: 4 }],
    ['a PDF page', ['material', 'pdf', deck, 's2', 4], { key: 'bPageOf', n: 2, m: 4 }],
    ['a page inserted in a PDF', ['material', 'pdf', deck, 'ins', 4], { key: 'mediaInsPdf', n: 2 }],
    ['a page inserted before any file page', ['material', 'pdf', [p('ins'), p('s1', 1)], 'ins', 1], { key: 'mediaInsPdf', n: 1 }],
  ])('%s', (_n, args, want) => {
    expect(pageLabelOf(...args)).toEqual(want);
  });

  it.each<[string, LabelPage[], string, object | null]>([
    ['an inserted page follows the nearest file page', deck, 'ins', { pageId: 's2', n: 2 }],
    ['a file page is not inserted', deck, 's3', null],
    ['a solution page is not', [p('s1', 1), p('sol', null, { link: { pageId: 'x' } })], 'sol', null],
    ['a shared screen page is not', [p('s1', 1), p('sh', null, { shareId: 'share-1' })], 'sh', null],
    ['nothing before it', [p('ins'), p('s1', 1)], 'ins', null],
    ['a deleted file page is passed over', [p('s1', 1), p('s2', 2, { deleted: true }), p('ins')], 'ins', { pageId: 's1', n: 1 }],
  ])('inserted page: %s', (_n, pages, id, want) => {
    expect(insertedSourceOf(pages, id)).toEqual(want);
  });
});
