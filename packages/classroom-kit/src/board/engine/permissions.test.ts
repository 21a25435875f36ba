import { describe, expect, it } from 'vitest';
import { NO_PERM, type Perm } from '../model/types';
import { initialSyncState, type SyncState } from '../sync/board-sync';
import { canLaserOf, initialCanWrite, syncCanWrite, type WhoCtx } from './permissions';
import type { BoardKind } from './types';

function sync(over: Partial<SyncState> = {}): SyncState {
  return {
    ...initialSyncState(),
    status: 'online',
    ...over,
  };
}

function ctx(kind: BoardKind, o: { teacher?: boolean; owner?: boolean; perm?: Partial<Perm>; sync?: Partial<SyncState>; closed?: boolean } = {}): WhoCtx {
  return {
    kind,
    boardId: 'B',
    viewer: { id: 'u-an', isTeacher: o.teacher ?? false },
    owner: o.owner ?? false,
    closed: o.closed ?? false,
    perm: { ...NO_PERM, ...o.perm },
    sync: sync(o.sync),
  };
}

const work = { ownerUid: 'u-an' };

describe('write permission', () => {
  it.each([
    ['class board, student in the writers', ctx('board', { perm: { writers: ['u-an'] } }), true],
    ['class board, student at the board', ctx('board', { perm: { stage: 'u-an' } }), true],
    ['class board, watching student', ctx('board'), false],
    ['class board, teacher', ctx('board', { teacher: true }), true],
    ['closed board, teacher', ctx('board', { teacher: true, closed: true }), false],
    ['work board, owner', ctx('workspace', { owner: true }), true],
    ['work board, watcher', ctx('workspace', { teacher: true }), false],
    ['group, member online', ctx('group', { sync: { canWrite: true } }), true],
    ['group, ended', ctx('group', { sync: { canWrite: true, groupEnded: true } }), false],
    ['group, not connected yet, teacher', ctx('group', { teacher: true, sync: { status: 'connecting' } }), true],
  ])('at construction: %s', (_, c, want) => {
    expect(initialCanWrite(c)).toBe(want);
  });

  it.each([
    ['student, sync says yes', ctx('board', { sync: { canWrite: true } }), false, true],
    ['student, sync says no', ctx('board', { perm: { writers: ['u-an'] }, sync: { canWrite: false } }), true, false],
    ['student, offline keeps the sync word', ctx('board', { sync: { status: 'offline', canWrite: true } }), false, true],
    ['student, connecting keeps the last word', ctx('board', { sync: { status: 'connecting', canWrite: false } }), true, true],
    ['teacher whatever the sync says', ctx('board', { teacher: true, sync: { canWrite: false } }), false, true],
    ['work owner, older server without owner', ctx('workspace', { owner: true }), false, true],
    ['work owner, shown with the owner locked', ctx('workspace', { owner: true, perm: { ...work, showcase: true, ownerLocked: true } }), true, false],
    ['work owner, shown and not locked', ctx('workspace', { owner: true, perm: { ...work, showcase: true } }), false, true],
    ['watcher teacher while the work is shown', ctx('workspace', { teacher: true, perm: { ...work, showcase: true } }), false, true],
    ['watcher teacher, work not shown', ctx('workspace', { teacher: true, perm: work }), true, false],
    ['group member after the group ended', ctx('group', { sync: { canWrite: true, groupEnded: true } }), true, false],
    ['group member while connecting', ctx('group', { sync: { status: 'connecting' } }), true, true],
    ['closed', ctx('board', { teacher: true, closed: true }), true, false],
  ])('after a sync change: %s', (_, c, prev, want) => {
    expect(syncCanWrite(c, prev)).toBe(want);
  });

  it.each([
    ['class board teacher', ctx('board', { teacher: true }), false, true],
    ['class board writing student', ctx('board'), true, true],
    ['class board watching student', ctx('board'), false, false],
    ['work board shown, teacher', ctx('workspace', { teacher: true, perm: { ...work, showcase: true } }), false, true],
    ['work board owner', ctx('workspace', { owner: true }), true, false],
    ['group presented', ctx('group', { sync: { stage: { boardId: 'B', shareId: '', shareUid: '', byUid: '', seq: 1, frame: null } } }), true, true],
    ['group not presented', ctx('group'), true, false],
    ['closed board teacher', ctx('board', { teacher: true, closed: true }), true, false],
  ])('laser: %s', (_, c, canWrite, want) => {
    expect(canLaserOf(c, canWrite)).toBe(want);
  });
});
