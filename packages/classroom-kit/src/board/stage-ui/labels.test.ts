import { describe, expect, it } from 'vitest';
import { tab } from '../stage/fake-stage';
import { sourceName, stripItems } from './labels';
import { labelText, stageT } from './texts';

const t = stageT('VI');
const media = (kind: 'youtube' | 'audio' | 'web') => ({ kind, materialId: 'm', sourceUrl: null, mediaUrl: null, durationMs: 0, playback: null });

describe('the source strip items', () => {
  it.each([
    ['a PDF', tab('a', { title: 'Bài 3.pdf', sourcePageCount: 5 }), { kind: 'pdf', name: 'Bài 3.pdf', suffix: ' · 5 trang', tip: 'Bài 3.pdf — 5 trang', state: 'ok' }],
    ['a picture', tab('a', { fileKind: 'png', sourcePageCount: 1 }), { kind: 'image' }],
    ['a deck', tab('a', { fileKind: 'pptx' }), { kind: 'presentation' }],
    ['a converting file', tab('a', { title: 'x.pptx', converting: true, sourcePageCount: 12 }), { kind: 'spinner', suffix: ' · Đang chuẩn bị…', tip: 'x.pptx — 12 trang', state: 'busy' }],
    ['a deleted material', tab('a', { title: 'x.pdf', deleted: true }), { kind: 'cross', tip: 'x.pdf — Học liệu này đã bị xoá', state: 'error' }],
    ['a video', tab('a', { title: 'Phép nhân', fileKind: null, media: media('youtube') }), { kind: 'play-circle', name: 'Phép nhân', suffix: '' }],
    ['an audio file', tab('a', { fileKind: null, media: media('audio') }), { kind: 'waveform' }],
    ['a web page', tab('a', { fileKind: null, media: media('web') }), { kind: 'link' }],
    ['a group’s work', tab('a', { title: '', fileKind: null, sourcePageCount: 0 }), { kind: 'group', name: 'Bài nhóm' }],
    ['the shared screen', tab('a', { kind: 'screen', fileKind: null }), { kind: 'screencast', name: 'Màn giáo viên chia sẻ' }],
  ])('%s', (_, item, want) => {
    const [board, got] = stripItems('main', [item], t);
    expect(board).toMatchObject({ id: 'main', kind: 'chalkboard', name: 'Bảng' });
    expect(got).toMatchObject(want);
  });

  it.each([
    ['main', 'Bảng'],
    ['a', 'Bài 3.pdf'],
    ['s', 'Màn giáo viên chia sẻ'],
    ['nope', ''],
  ])('the source name of %s', (id, want) => {
    expect(sourceName(id, 'main', [tab('a', { title: 'Bài 3.pdf' }), tab('s', { kind: 'screen' })], t)).toBe(want);
  });

  it('page labels read in the room’s words', () => {
    expect(labelText({ key: 'mediaSlideOf', n: 4, m: 12 }, 'VI')).toBe('Slide 4/12');
    expect(labelText({ key: 'bPageOf', n: 2, m: 5 }, 'EN')).toBe('Page 2/5');
  });
});
