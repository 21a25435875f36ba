import { create, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import {
  AddPageSchema,
  BoardObjectSchema,
  PageBackground,
  RejectReason,
  type AddPage,
  type Op,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { livePages, newPage, type BoardState } from './board-state';
import { foldOp, type Actor, type FoldEnv } from './fold';
import { makeBoard, makeEnv, NOW, opOf, snapshot, student, system, teacher, type OpInit } from './fold-fixture';

function fold(b: BoardState, op: Op, actor: Actor = teacher, env: Partial<FoldEnv> = {}) {
  const before = snapshot(b);
  const r = foldOp(b, op, actor, makeEnv(env));
  if (!r.ok) expect(b).toEqual(before);
  return r;
}

const reason = (r: ReturnType<typeof foldOp>) => (r.ok ? 'ok' : RejectReason[r.reason]);
const strip = (b: BoardState) => livePages(b).map((p) => `${p.id}@${p.idx}`);
const addPage = (value: MessageInitShape<typeof AddPageSchema>) => opOf({ case: 'addPage', value: create(AddPageSchema, value) });
const committedAddPage = (r: ReturnType<typeof foldOp>) => (r.ok && r.op.kind.case === 'addPage' ? r.op.kind.value : null);

/** A board with n ordinary live pages and files pages of a material file. */
function boardOf(n: number, files = 0): BoardState {
  const b = makeBoard({ pages: new Map() });
  for (let i = 0; i < n + files; i++) {
    const p = newPage(`p${i + 1}`, i);
    if (i >= n) p.sourceIdx = i - n + 1;
    b.pages.set(p.id, p);
  }
  return b;
}

describe('adding pages', () => {
  it.each<[string, number, string[], boolean]>([
    ['in the middle, moving the later pages up', 1, ['p1@0', 'n@1', 'p2@2'], false],
    ['at the front', 0, ['n@0', 'p1@1', 'p2@2'], false],
    ['past the end, clamped to it', 9, ['p1@0', 'p2@1', 'n@2'], true],
  ])('%s', (_name, idx, want, changed) => {
    const b = makeBoard();
    const r = fold(b, addPage({ pageId: 'n', idx }));
    expect(r.ok && r.changed).toBe(changed);
    expect(strip(b)).toEqual(want);
  });

  it.each<[string, BoardState, string]>([
    ['the 51st page', boardOf(50), 'PAGE_LIMIT'],
    ['the 50th page of a board that also holds file pages', boardOf(49, 10), 'ok'],
    ['the 51st ordinary page beside file pages', boardOf(50, 10), 'PAGE_LIMIT'],
    ['the 200th page of a screen board', Object.assign(boardOf(199), { pageMax: 200 }), 'ok'],
  ])('%s', (_name, b, want) => {
    expect(reason(fold(b, addPage({ pageId: 'n', idx: 0 })))).toBe(want);
  });

  it('refuses to revive a deleted page past the limit', () => {
    const b = boardOf(50);
    const gone = newPage('old', 3);
    gone.deleted = true;
    b.pages.set('old', gone);
    expect(reason(fold(b, addPage({ pageId: 'old' })))).toBe('PAGE_LIMIT');
  });

  const assignment = { pageId: 'n', backgroundAssetId: 'bg', dueAtMs: 5n, shareId: 'sh', sourceIdx: 3, assigned: true, broadcastId: 'bc' };
  it.each<[string, Actor, Partial<AddPage>]>([
    ['a teacher’s page loses the server’s fields', teacher, { backgroundAssetId: '', dueAtMs: 0n, shareId: '', sourceIdx: 0, assigned: true, broadcastId: 'bc' }],
    ['a student’s page is no assignment either', student(), { backgroundAssetId: '', dueAtMs: 0n, shareId: '', sourceIdx: 0, assigned: false, broadcastId: '' }],
    ['the server keeps them all', system, assignment],
  ])('%s', (_name, actor, want) => {
    const b = makeBoard({ kind: 'WORKSPACE', ownerUid: 's1' });
    const r = fold(b, addPage(assignment), actor);
    expect(committedAddPage(r)).toMatchObject(want);
    expect(r.ok && r.changed).toBe(actor !== system);
    expect(b.pages.get('n')).toMatchObject({ sourceIdx: want.sourceIdx, broadcastId: want.broadcastId, backgroundAssetId: want.backgroundAssetId });
  });

  it('fills the slide number of a linked page from its material tab', () => {
    const tab = makeBoard({ id: 'T', kind: 'TAB' });
    tab.pages.get('p2')!.sourceIdx = 7;
    const r = fold(makeBoard(), addPage({ pageId: 'n', idx: 2, link: { boardId: 'T', pageId: 'p2', sourceIdx: 0 } }), teacher, {
      lookupBoard: (id) => (id === 'T' ? tab : undefined),
    });
    expect(committedAddPage(r)?.link?.sourceIdx).toBe(7);
  });

  it('revives a deleted page in place, with its objects', () => {
    const b = makeBoard();
    const p2 = b.pages.get('p2')!;
    p2.deleted = true;
    p2.objects.set('a', { obj: create(BoardObjectSchema, { id: 'a' }), owner: 's1' });
    const r = fold(b, addPage({ pageId: 'p2', idx: 0 }));
    expect(committedAddPage(r)?.idx).toBe(1);
    expect(strip(b)).toEqual(['p1@0', 'p2@1']);
    expect([...p2.objects.keys()]).toEqual(['a']);
  });
});

describe('deleting pages', () => {
  // p1, p2 (deleted), p3, p4 in strip order.
  function fourPages(current: string): BoardState {
    const b = boardOf(4);
    b.pages.get('p2')!.deleted = true;
    b.currentPageId = current;
    return b;
  }
  it.each<[string, string, string, string]>([
    ['the current page gives way to the live page before it', 'p3', 'p3', 'p1'],
    ['the first page gives way to the one after it', 'p1', 'p1', 'p3'],
    ['another page leaves the current page alone', 'p1', 'p4', 'p1'],
  ])('%s', (_name, current, deleted, want) => {
    const b = fourPages(current);
    expect(fold(b, opOf({ case: 'deletePage', value: { pageId: deleted } })).ok).toBe(true);
    expect(b.currentPageId).toBe(want);
  });

  const ws = (): BoardState => {
    const b = makeBoard({ kind: 'WORKSPACE', ownerUid: 's1' });
    b.pages.get('p2')!.assigned = true;
    return b;
  };
  const files = (): BoardState => {
    const b = makeBoard({ kind: 'TAB' });
    b.pages.get('p2')!.sourceIdx = 1;
    return b;
  };
  it.each<[string, () => BoardState, string, Actor, string]>([
    ['the last live page', () => boardOf(1), 'p1', teacher, 'PAGE_LIMIT'],
    ['a page already deleted', () => fourPages('p1'), 'p2', teacher, 'UNKNOWN_PAGE'],
    ['a page the board never had', () => boardOf(3), 'p9', teacher, 'UNKNOWN_PAGE'],
    ['a page of a material file', files, 'p2', teacher, 'NO_PERMISSION'],
    ['an assigned page, by its student', ws, 'p2', student(), 'NO_PERMISSION'],
    ['an assigned page, by a teacher', ws, 'p2', teacher, 'ok'],
  ])('%s', (_name, board, page, actor, want) => {
    expect(reason(fold(board(), opOf({ case: 'deletePage', value: { pageId: page } }), actor))).toBe(want);
  });
});

describe('page settings', () => {
  it.each<[string, OpInit['kind'], string]>([
    ['turning to a deleted page', { case: 'setCurrentPage', value: { pageId: 'p2' } }, 'UNKNOWN_PAGE'],
    ['a background on a deleted page', { case: 'setPageBackground', value: { background: PageBackground.GRID } }, 'UNKNOWN_PAGE'],
  ])('refuses %s', (_name, kind, want) => {
    const b = makeBoard();
    b.pages.get('p2')!.deleted = true;
    expect(reason(fold(b, opOf(kind, { pageId: 'p2' })))).toBe(want);
  });

  it('turns the page and changes backgrounds, but not of a file page', () => {
    const b = makeBoard();
    fold(b, opOf({ case: 'setCurrentPage', value: { pageId: 'p2' } }));
    fold(b, opOf({ case: 'setPageBackground', value: { background: PageBackground.CHALK_GREEN } }, { pageId: 'p2' }));
    expect(b.currentPageId).toBe('p2');
    expect(b.pages.get('p2')!.background).toBe(PageBackground.CHALK_GREEN);
    b.pages.get('p1')!.sourceIdx = 1;
    expect(reason(fold(b, opOf({ case: 'setPageBackground', value: { background: PageBackground.GRID } })))).toBe('NO_PERMISSION');
  });
});

describe('assignment state', () => {
  function assigned(): BoardState {
    const b = makeBoard({ kind: 'WORKSPACE', ownerUid: 's1' });
    Object.assign(b.pages.get('p1')!, { broadcastId: 'bc', dueAtMs: NOW - 1 });
    Object.assign(b.pages.get('p2')!, { broadcastId: 'bc', dueAtMs: NOW + 1 });
    return b;
  }
  it.each<[string, string, boolean, string, { atMs: bigint; late: boolean }, { doneAtMs: number; doneLate: boolean }]>([
    ['handed in after the due time', 'p1', true, 'bc', { atMs: BigInt(NOW), late: true }, { doneAtMs: NOW, doneLate: true }],
    ['handed in in time', 'p2', true, 'bc', { atMs: BigInt(NOW), late: false }, { doneAtMs: NOW, doneLate: false }],
    ['taken back', 'p1', false, 'bc', { atMs: 0n, late: false }, { doneAtMs: 0, doneLate: false }],
    ['for another assignment: stamped, the page untouched', 'p1', true, 'other', { atMs: BigInt(NOW), late: true }, { doneAtMs: 0, doneLate: false }],
  ])('%s', (_name, page, done, broadcastId, op, stored) => {
    const b = assigned();
    const r = fold(b, opOf({ case: 'setWorkDone', value: { broadcastId, done, atMs: 123n, late: false } }, { pageId: page }));
    expect(r.ok && r.op.kind.case === 'setWorkDone' && r.op.kind.value).toMatchObject(op);
    expect(b.pages.get(page)).toMatchObject(stored);
  });

  it('takes no assignment from a hand-in, so the assignment that follows is taken', () => {
    const b = makeBoard({ kind: 'WORKSPACE', ownerUid: 's1' });
    fold(b, opOf({ case: 'setWorkDone', value: { broadcastId: 'early', done: true } }), system);
    expect(b.pages.get('p1')).toMatchObject({ broadcastId: '', doneAtMs: NOW });
    fold(b, opOf({ case: 'setAssignmentState', value: { broadcastId: 'bc', dueAtMs: 9n } }), system);
    expect(b.pages.get('p1')).toMatchObject({ broadcastId: 'bc', dueAtMs: 9, doneAtMs: 0 });
  });

  it('takes assignment state only for the page’s own assignment', () => {
    const b = assigned();
    const set = (broadcastId: string) =>
      fold(b, opOf({ case: 'setAssignmentState', value: { broadcastId, dueAtMs: 9n, withdrawn: true } }), system);
    set('other');
    expect(b.pages.get('p1')).toMatchObject({ dueAtMs: NOW - 1, withdrawn: false });
    set('bc');
    expect(b.pages.get('p1')).toMatchObject({ dueAtMs: 9, withdrawn: true });
  });
});
