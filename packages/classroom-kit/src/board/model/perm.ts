// Who owns what an op creates, and what a student may do on a board.

import { ClearScope, type Op, type Showcase } from '../../generated/moravine/collab/v1/op_pb';
import type { Perm, ShowcaseInfo } from './types';

/** Owner of the object an AddObject creates: its uid when a teacher wrote for a student, else the sender. */
export function addOwnerOf(op: Op, sender: string): string {
  if (op.kind.case !== 'addObject') return sender;
  const uid = op.kind.value.object?.uid ?? '';
  return uid !== '' ? uid : sender;
}

/** Scope UNSPECIFIED is the whole page, as older senders meant it. */
export function clearsAll(scope: ClearScope): boolean {
  return scope === ClearScope.ALL || scope === ClearScope.UNSPECIFIED;
}

export function studentCanWrite(perm: Perm, uid: string): boolean {
  return perm.writers.includes(uid) || (perm.stage !== '' && perm.stage === uid);
}

export type StudentMode = 'onboard' | 'readonly' | 'all' | 'granted';

/** classTotal: students in the class, when known. */
export function studentMode(perm: Perm, uid: string, classTotal?: number | null): StudentMode {
  if (perm.stage !== '' && perm.stage === uid) return 'onboard';
  if (!studentCanWrite(perm, uid)) return 'readonly';
  // Writers include absent students, and the list may repeat a uid.
  if (classTotal != null && classTotal > 0 && new Set(perm.writers).size >= classTotal) return 'all';
  return 'granted';
}

/** A board the sync reports as not writable (a presented group board) reads as read-only. */
export function shownStudentMode(mode: StudentMode, writable: boolean): StudentMode {
  return !writable && (mode === 'granted' || mode === 'all') ? 'readonly' : mode;
}

export function showcaseFromProto(s: Showcase | undefined): ShowcaseInfo | null {
  if (!s || s.workspaceId === '') return null;
  return {
    workspaceId: s.workspaceId,
    pageId: s.pageId,
    ownerUid: s.ownerUid,
    showName: s.showName,
    ownerLocked: s.ownerLocked,
    byUid: s.byUid,
  };
}
