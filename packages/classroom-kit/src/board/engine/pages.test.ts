import { describe, expect, it } from 'vitest';
import { ops } from '../model/ops';
import type { SeenPage } from '../sync/flags';
import { initPage } from './fake-board';
import type { BoardInit } from './init';
import { applyAddPage, insertLocal, neighbourOf, removeLocal, slotsOf, strip, type Slots } from './pages';

const url = (p: string, a: string) => `/assets/${a}?page=${p}`;

function slots(idx: Record<string, number>, deleted: string[] = []): Slots {
  const init: BoardInit = {
    id: 'B',
    pages: Object.entries(idx).map(([id, i]) => initPage(id, i, { deleted: deleted.includes(id) })),
    currentPageId: null,
    perm: { writers: [], auto: false, stage: '', version: 0 },
    closed: false,
  };
  return slotsOf(init, new Map(), url);
}

const order = (s: Slots) => strip(s).map((p) => `${p.id}:${p.idx}`);

function addPage(id: string, idx: number, extra: Record<string, unknown> = {}) {
  const op = ops.addPage(id, idx);
  if (op.kind.case === 'addPage') Object.assign(op.kind.value, extra);
  return op.kind.case === 'addPage' ? op.kind.value : (null as never);
}

describe('page strip', () => {
  it.each([
    ['the page before it', 'c', 'b'],
    ['the first after it when it is first', 'a', 'b'],
    ['the one before the last', 'd', 'c'],
  ])('the neighbour of a deleted page is %s', (_, gone, want) => {
    expect(neighbourOf(slots({ a: 0, b: 1, c: 2, d: 3 }), gone)).toBe(want);
  });

  it('orders by idx, then id, and leaves deleted pages out', () => {
    expect(order(slots({ b: 1, a: 1, c: 0, x: 2 }, ['x']))).toEqual(['c:0', 'a:1', 'b:1']);
  });

  it('an AddPage at idx 2 on pages 0..3 moves the last two to 3 and 4', () => {
    const s = slots({ a: 0, b: 1, c: 2, d: 3 });
    applyAddPage(s, 'n', addPage('n', 2), 9, false, url);
    expect(order(s)).toEqual(['a:0', 'b:1', 'n:2', 'c:3', 'd:4']);
  });

  it('a page added by someone else without a background is a ready empty page on the default background', () => {
    const s = slots({ a: 0 });
    const r = applyAddPage(s, 'n', addPage('n', 1), 7, false, url);
    expect(r.slot.info).toMatchObject({ load: 'ready' });
    expect(r.slot.info.background).toBeUndefined();
    expect(r.slot.page).toMatchObject({ seq: 7 });
    expect(r.slot.page!.background).toBeUndefined();
  });

  it('a revived page keeps the others in place and takes the background image and a new assignment', () => {
    const s = slots({ a: 0, b: 1, c: 2 }, ['b']);
    s.get('b')!.info.doneAtMs = 5;
    applyAddPage(s, 'b', addPage('b', 1, { backgroundAssetId: 'img', broadcastId: 'bc2', dueAtMs: 99n, assigned: true }), 8, false, url);
    expect(order(s)).toEqual(['a:0', 'b:1', 'c:2']);
    const slot = s.get('b')!;
    expect(slot).toMatchObject({ bgKey: 'bg:b', bgSource: '/assets/img?page=b' });
    expect(slot.info).toMatchObject({ assigned: true, broadcastId: 'bc2', dueAtMs: 99 });
    expect(slot.info.doneAtMs).toBeUndefined();
  });

  it('a local insert taken back closes the gap it made', () => {
    const s = slots({ a: 0, b: 1, c: 2 });
    insertLocal(s, 'n', 1);
    expect(order(s)).toEqual(['a:0', 'n:1', 'b:2', 'c:3']);
    removeLocal(s, 'n');
    expect(order(s)).toEqual(['a:0', 'b:1', 'c:2']);
  });

  it('merges what the sync saw before the engine: deletions, new pages and their background images', () => {
    const seen = new Map<string, SeenPage>([
      ['a', { idx: 0, deleted: true, assigned: false, title: '', backgroundAssetId: '', broadcastId: '', sourceIdx: 0, shareId: '' }],
      ['n', { idx: 1, deleted: false, assigned: true, title: 'Bài 2', backgroundAssetId: 'img', broadcastId: 'bc', sourceIdx: 0, shareId: '' }],
      ['gone', { idx: 2, deleted: true, assigned: false, title: '', backgroundAssetId: '', broadcastId: '', sourceIdx: 0, shareId: '' }],
    ]);
    const init: BoardInit = { id: 'B', pages: [initPage('a', 0), initPage('b', 0)], currentPageId: 'a', perm: { writers: [], auto: false, stage: '', version: 0 }, closed: false };
    const s = slotsOf(init, seen, url);
    expect(order(s)).toEqual(['b:0', 'n:1']);
    expect(s.get('n')).toMatchObject({ bgKey: 'bg:n', info: { assigned: true, title: 'Bài 2', load: 'idle' } });
    expect(s.has('gone')).toBe(false);
  });
});
