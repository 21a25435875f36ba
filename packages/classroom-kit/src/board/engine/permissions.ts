// Who may write, lead and use the laser, per board kind: the class's
// shared board, a student's work board, a breakout group's board.

import { studentCanWrite } from '../model/perm';
import type { Perm } from '../model/types';
import type { SyncState } from '../sync/board-sync';
import type { BoardKind, Viewer } from './types';

export interface WhoCtx {
  kind: BoardKind;
  boardId: string;
  viewer: Viewer;
  /** Work board: the viewer owns it. */
  owner: boolean;
  closed: boolean;
  perm: Perm;
  sync: SyncState;
}

const connected = (s: SyncState) => s.status === 'online' || s.status === 'offline';

/** The viewer turns and adds pages and has every tool. */
export function leadsOf(kind: BoardKind, owner: boolean, viewer: Viewer): boolean {
  return kind === 'workspace' ? owner : viewer.isTeacher;
}

/** A group board is presented while the class board's stage shows it. */
export function presented(c: Pick<WhoCtx, 'kind' | 'boardId' | 'sync'>): boolean {
  return c.kind === 'group' && c.sync.stage?.boardId === c.boardId;
}

/** The work rule; an older server sends no owner and the owner always writes. */
function workWrites(c: WhoCtx): boolean {
  const p = c.perm;
  if (!p.ownerUid) return c.owner;
  if (c.owner) return !(p.showcase && p.ownerLocked);
  return c.viewer.isTeacher && !!p.showcase;
}

export function initialCanWrite(c: WhoCtx): boolean {
  if (c.closed) return false;
  switch (c.kind) {
    case 'workspace':
      return c.owner;
    case 'group':
      return connected(c.sync) ? c.sync.canWrite && !c.sync.groupEnded : c.viewer.isTeacher;
    default:
      return c.viewer.isTeacher || studentCanWrite(c.perm, c.viewer.id);
  }
}

/** After a sync change; `prev` stands while the sync has no word (connecting, idle). */
export function syncCanWrite(c: WhoCtx, prev: boolean): boolean {
  if (c.closed) return false;
  switch (c.kind) {
    case 'workspace':
      return workWrites(c);
    case 'group':
      return connected(c.sync) ? c.sync.canWrite && !c.sync.groupEnded : prev;
    default:
      if (c.viewer.isTeacher) return true;
      return connected(c.sync) ? c.sync.canWrite : prev;
  }
}

export function canLaserOf(c: WhoCtx, canWrite: boolean): boolean {
  if (c.closed) return false;
  if (c.kind === 'board') return c.viewer.isTeacher || canWrite;
  if (c.kind === 'workspace') return c.viewer.isTeacher && !!c.perm.showcase;
  return presented(c);
}

/** Students edit, move and erase only their own objects. */
export function mayTouch(leads: boolean, viewerId: string, ownerOf: string | undefined): boolean {
  return leads || ownerOf === viewerId;
}
