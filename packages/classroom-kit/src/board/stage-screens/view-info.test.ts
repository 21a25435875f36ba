import { describe, expect, it } from 'vitest';
import { labelText } from '../stage-ui/texts';
import type { PageLabel } from '../stage/labels';
import { stageViewInfo, type ShownSource } from './view-info';

const info = { n: 2, m: 3, following: true, readAloud: false };
const vi = (l: PageLabel) => labelText(l, 'VI');

describe('the board tab info while the stage shows a sub-board', () => {
  it.each<[string, ShownSource | null, object]>([
    ['the class board: as reported', null, { ...info, source: 'material', countText: '9/9' }],
    ['a slide of a deck', { kind: 'material', label: { key: 'mediaSlideOf', n: 4, m: 12 } }, { ...info, source: 'Slide 4/12', countText: '4/12' }],
    ['a page inserted after a slide: no count', { kind: 'material', label: { key: 'mediaIns', n: 3 } }, { ...info, source: vi({ key: 'mediaIns', n: 3 }) }],
    ['a material whose board is not open yet', { kind: 'material', label: null }, info],
    ['a shared screen with its label', { kind: 'screen', shareLabel: 'Màn của cô Lan' }, { ...info, source: 'Màn của cô Lan' }],
    ['a shared screen without one', { kind: 'screen' }, { ...info, source: 'Màn giáo viên chia sẻ' }],
    ['a media tab: named, never counted', { kind: 'media', title: 'Bài hát' }, { ...info, source: 'Bài hát' }],
  ])('%s', (_name, shown, want) => {
    expect(stageViewInfo({ ...info, source: 'material', countText: '9/9' }, shown, vi)).toEqual(want);
  });

  it('passes a closed board on as none', () => {
    expect(stageViewInfo(null, { kind: 'media', title: 'x' }, vi)).toBeNull();
  });
});
