import { create } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { ClearScope, OpSchema, ShowcaseSchema } from '../../generated/moravine/collab/v1/op_pb';
import {
  NO_PERM,
  addOwnerOf,
  clearsAll,
  shownStudentMode,
  showcaseFromProto,
  studentCanWrite,
  studentMode,
  type Perm,
  type StudentMode,
} from '../model';

const perm = (p: Partial<Perm>): Perm => ({ ...NO_PERM, ...p });

describe('addOwnerOf', () => {
  it.each([
    ['the object’s uid when a teacher writes for a student', 'student', 'student'],
    ['the sender otherwise', '', 'teacher'],
  ])('%s', (_name, uid, want) => {
    const op = create(OpSchema, { kind: { case: 'addObject', value: { object: { id: 'o', uid } } } });
    expect(addOwnerOf(op, 'teacher')).toBe(want);
  });
});

describe('clearsAll', () => {
  it.each([
    [ClearScope.UNSPECIFIED, true],
    [ClearScope.ALL, true],
    [ClearScope.STUDENTS, false],
    [ClearScope.AUTHORS, false],
    [9 as ClearScope, false],
  ])('scope %i → %s', (scope, want) => {
    expect(clearsAll(scope)).toBe(want);
  });
});

describe('student permission', () => {
  it.each<[string, Perm, string, number | undefined, boolean, StudentMode]>([
    ['at the board', perm({ stage: 'me' }), 'me', 30, true, 'onboard'],
    ['at the board and a writer', perm({ stage: 'me', writers: ['me'] }), 'me', 30, true, 'onboard'],
    ['nobody may write', NO_PERM, 'me', 30, false, 'readonly'],
    ['someone else at the board', perm({ stage: 'you' }), 'me', 30, false, 'readonly'],
    ['an empty uid is not the empty stage', perm({ stage: '' }), '', 30, false, 'readonly'],
    ['granted', perm({ writers: ['me', 'you'] }), 'me', 30, true, 'granted'],
    ['everyone writes', perm({ writers: ['me', 'you', 'them'] }), 'me', 3, true, 'all'],
    ['a repeated writer counts once', perm({ writers: ['me', 'me', 'you'] }), 'me', 3, true, 'granted'],
    ['class size unknown', perm({ writers: ['me'] }), 'me', undefined, true, 'granted'],
    ['class size 0', perm({ writers: ['me'] }), 'me', 0, true, 'granted'],
  ])('%s', (_name, p, uid, total, canWrite, mode) => {
    expect(studentCanWrite(p, uid)).toBe(canWrite);
    expect(studentMode(p, uid, total)).toBe(mode);
  });

  it.each<[StudentMode, boolean, StudentMode]>([
    ['granted', false, 'readonly'],
    ['all', false, 'readonly'],
    ['onboard', false, 'onboard'],
    ['granted', true, 'granted'],
  ])('%s on a board writable=%s shows %s', (mode, writable, want) => {
    expect(shownStudentMode(mode, writable)).toBe(want);
  });
});

describe('showcaseFromProto', () => {
  it('takes the work shown, none when empty', () => {
    const s = create(ShowcaseSchema, { workspaceId: 'w', pageId: 'p', ownerUid: 'o', showName: true, byUid: 't' });
    expect(showcaseFromProto(s)).toEqual({ workspaceId: 'w', pageId: 'p', ownerUid: 'o', showName: true, ownerLocked: false, byUid: 't' });
    expect(showcaseFromProto(create(ShowcaseSchema))).toBeNull();
    expect(showcaseFromProto(undefined)).toBeNull();
  });
});
