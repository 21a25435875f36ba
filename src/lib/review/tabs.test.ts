import { describe, expect, it } from 'vitest';
import { reviewTabsOf, type LessonTab } from './tabs';

const tab = (o: Partial<LessonTab> & Pick<LessonTab, 'boardId' | 'tabIdx'>): LessonTab => ({ kind: 'MATERIAL', sourcePageCount: 3, hidden: false, removed: false, ...o });

describe('the legacy review tabs', () => {
  it('puts the board first, then the material tabs by their place, without removed ones or screens', () => {
    const tabs = reviewTabsOf('brd', 4, [
      tab({ boardId: 't3', tabIdx: 3, title: 'Bài hát', material: { kind: 'AUDIO', fileName: 'song.mp3' } }),
      tab({ boardId: 't1', tabIdx: 1, material: { kind: 'PPTX', fileName: 'Bai giang.pptx' }, hidden: true }),
      tab({ boardId: 't2', tabIdx: 2, removed: true }),
      tab({ boardId: 's1', tabIdx: 0, kind: 'SCREEN' }),
      tab({ boardId: 't4', tabIdx: 4 }),
    ]);
    expect(tabs.map((t) => [t.boardId, t.kind, t.title, t.materialKind, t.pageCount, t.endHidden])).toEqual([
      ['brd', 'board', '', null, 4, false],
      ['t1', 'material', 'Bai giang.pptx', 'pptx', 3, true],
      ['t3', 'material', 'Bài hát', 'audio', 3, false],
      ['t4', 'material', '', null, 3, false],
    ]);
  });
});
