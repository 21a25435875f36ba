import { describe, expect, it } from 'vitest';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { SubjectFamily } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardFieldsFragment } from '../../api';
import { boardInitOf, createBoardSync, stageInfoOf } from './board';

const board = (over: Partial<BoardFieldsFragment> = {}): BoardFieldsFragment => ({
  id: 'brd-1',
  sessionId: 'ses-1',
  pages: [
    { id: 'p1', idx: 0, clearedSeq: 0, deletedSeq: 0, thumbnailUrl: null, assigned: false, backgroundUrl: null, title: null, background: 'CHALK_GREEN_GRID', broadcastId: null, dueAt: null, workDoneAt: null, workDoneLate: false, sourceIdx: null, shareId: null, link: null },
    { id: 'p2', idx: 1, clearedSeq: 0, deletedSeq: 9, thumbnailUrl: null, assigned: true, backgroundUrl: null, title: 'Bài 2', background: 'NOT_A_BACKGROUND' as never, broadcastId: 'b', dueAt: '2026-12-19T09:00:00Z', workDoneAt: 'garbage', workDoneLate: false, sourceIdx: 2, shareId: null, link: { boardId: 't', pageId: 's', sourceIdx: 3, thumbnailUrl: 'u' } },
  ],
  serverNow: '2026-12-19T08:00:00.000Z',
  currentPageId: 'p1',
  writers: ['u-an'],
  writersAuto: true,
  stageAccountId: null,
  permissionVersion: 4,
  followTeacher: true,
  showAuthors: false,
  spotlightSound: true,
  readAloud: false,
  mathFamily: 'PHYSICS',
  headSeq: 12,
  closedAt: null,
  canWrite: true,
  visible: false,
  kind: 'CLASS' as never,
  ownerId: null,
  title: null,
  stage: { kind: 'BOARD' as never, boardId: 'tab-1', shareId: null, sharerId: null, changedBy: 'u-gv' },
  groupId: null,
  groupEnded: false,
  ...over,
});

describe('board adapters', () => {
  it('turns the GraphQL board into the engine\u2019s start data', () => {
    const init = boardInitOf(board());
    expect(init).toMatchObject({ id: 'brd-1', serverNow: Date.UTC(2026, 11, 19, 8), currentPageId: 'p1', perm: { writers: ['u-an'], auto: true, stage: '', version: 4 }, closed: false });
    expect(init.pages.map((p) => [p.deleted, p.background, p.dueAtMs, p.doneAtMs, p.link?.thumb])).toEqual([
      [false, 'chalk_green_grid', null, null, undefined],
      [true, 'plain', Date.UTC(2026, 11, 19, 9), null, 'u'],
    ]);
    expect(boardInitOf(board({ closedAt: '2026-12-19T08:40:00Z' })).closed).toBe(true);
  });

  it('gives the stage without a sequence, and none without a stage', () => {
    expect(stageInfoOf(board())).toEqual({ boardId: 'tab-1', shareId: '', shareUid: '', byUid: 'u-gv', seq: 0, frame: null });
    expect(stageInfoOf(board({ stage: null }))).toBeNull();
  });

  it('starts a board\u2019s sync from what GraphQL said', () => {
    const s = createBoardSync(board(), new MemoryQueue()).getState();
    expect(s).toMatchObject({
      status: 'idle',
      headSeq: 12,
      lastSeq: 12,
      hidden: true,
      viewLocked: true,
      isTeacher: false,
      currentPageId: 'p1',
      options: { showAuthors: false, spotlightSound: true, readAloud: false, mathFamily: SubjectFamily.PHYSICS },
      stage: { boardId: 'tab-1' },
    });
    expect(createBoardSync(board({ mathFamily: null }), new MemoryQueue()).getState().options.mathFamily).toBeNull();
  });
});
