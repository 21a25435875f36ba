import { describe, expect, it } from 'vitest';
import type { ApolloClient } from '@apollo/client';
import type { MaterialTabFieldsFragment } from '../../api';
import { markWorkDoneFor, mathTemplateBackendFor } from './adapters';
import { isPdfPageUrl } from './pdf-url';
import { PreloadedImages, PRELOAD_MAX, stageTabOf } from './stage';

type Material = NonNullable<MaterialTabFieldsFragment['material']>;

const tab = (material: Partial<Material> | null, over: Partial<MaterialTabFieldsFragment> = {}): MaterialTabFieldsFragment => ({
  boardId: 'brd-tab',
  kind: 'MATERIAL',
  tabIdx: 2,
  title: 'sach.pdf',
  sourcePageCount: 12,
  hidden: false,
  removed: false,
  headSeq: 40,
  currentPageId: null,
  material: material ? { id: 'mat-1', kind: 'PDF', status: 'READY', sourceUrl: null, durationMs: 0, mediaUrl: null, deletedAt: null, ...material } : null,
  playback: null,
  ...over,
});

describe('stage tabs from GraphQL', () => {
  it.each<[string, MaterialTabFieldsFragment, Record<string, unknown>]>([
    ['a ready PDF', tab({}), { kind: 'material', fileKind: 'pdf', converting: false, deleted: false, currentPageId: null, title: 'sach.pdf', tabIdx: 2, sourcePageCount: 12, headSeq: 40 }],
    ['a deck still converting', tab({ kind: 'PPTX', status: 'CONVERTING' }), { fileKind: 'pptx', converting: true }],
    ['a picture still uploading', tab({ kind: 'JPG', status: 'UPLOADING' }), { fileKind: 'jpg', converting: true }],
    ['a deleted file', tab({ deletedAt: '2026-12-19T08:00:00Z' }), { deleted: true }],
    ['a screen', tab(null, { kind: 'SCREEN', title: '' }), { kind: 'screen', fileKind: null, converting: false, deleted: false }],
  ])('%s', (_n, t, want) => {
    expect(stageTabOf(t)).toMatchObject(want);
  });

  it('gives media tabs their media with the playback read along', () => {
    const audio = stageTabOf(
      tab({ kind: 'AUDIO', mediaUrl: 'https://s/a.mp3?sig=1', durationMs: 61_000 }, { playback: { state: 'PLAYING', positionMs: 5_000, at: 'not a time', seq: 3 } }),
    );
    expect(audio).toMatchObject({ fileKind: null, media: { kind: 'audio', materialId: 'mat-1', mediaUrl: 'https://s/a.mp3?sig=1', durationMs: 61_000, playback: { state: 'PLAYING', positionMs: 5_000, atMs: null, seq: 3 } } });
    expect(stageTabOf(tab({ kind: 'YOUTUBE', sourceUrl: 'https://youtu.be/x' })).media).toMatchObject({ kind: 'youtube', sourceUrl: 'https://youtu.be/x', playback: null });
    expect(stageTabOf(tab({ kind: 'PNG' })).media).toBeUndefined();
  });
});

describe('preloaded page pictures', () => {
  it('drops the oldest at the 41st, and loads a URL once', () => {
    const loads: string[] = [];
    const p = new PreloadedImages((u) => loads.push(u));
    for (let i = 1; i <= PRELOAD_MAX + 1; i++) p.add(`u${i}`);
    p.add('u41');
    expect([p.urls().length, p.urls()[0], loads.length]).toEqual([40, 'u2', 41]);
  });

  it.each([
    ['https://s/f.pdf?sig=1#pdf-page=3', true],
    ['https://s/f.pdf#pdf-page=0', false],
    ['https://s/f.pdf#pdf-page=', false],
    ['https://s/f.pdf#pdf-page=3a', false],
    ['https://s/f.png', false],
  ])('%s is a PDF page: %s', (url, want) => {
    expect(isPdfPageUrl(url)).toBe(want);
  });
});

const clientAnswering = (data: unknown) => ({ mutate: async () => ({ data }), query: async () => ({ data }) }) as unknown as ApolloClient;

describe('hand-in and formula templates', () => {
  it('takes the local clock when the server time is unreadable, and fails without an answer', async () => {
    const answer = { markWorkDone: { broadcastId: 'b', workspaceId: 'w', done: true, doneAt: '2026-12-19T08:00:00Z', late: true, dueAt: null, serverNow: '??', changed: true } };
    expect(await markWorkDoneFor(clientAnswering(answer), () => 42)('b', true)).toEqual({ done: true, doneAtMs: Date.UTC(2026, 11, 19, 8), late: true, serverNowMs: 42 });
    await expect(markWorkDoneFor(clientAnswering(null))('b', true)).rejects.toThrow('markWorkDone');
  });

  it('reads a refusal without a reason as "FAIL"', async () => {
    expect(await mathTemplateBackendFor(clientAnswering({ saveMathTemplate: { ok: false, reason: null, template: null } })).save({ name: 'x', latex: 'x' })).toEqual({ ok: false, reason: 'FAIL' });
    expect(await mathTemplateBackendFor(clientAnswering({ saveMathTemplate: { ok: true, reason: null, template: null } })).save({ name: 'x', latex: 'x' })).toEqual({ ok: false, reason: 'FAIL' });
  });
});
