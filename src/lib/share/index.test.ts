import { describe, expect, it } from 'vitest';
import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { shareBackendOf, shareEventOf, shareSlotOf, shareStartError, stageRefOf } from './index';

const session = (over: Record<string, unknown> = {}) => ({
  screenShare: { shareId: 'sh-1', person: { id: 'u-an', fullName: 'Nguyễn Văn An', gender: 'MALE' }, role: 'STUDENT', startedAt: '2026-03-02T08:00:00.000Z' },
  shareVersion: 4,
  ...over,
});

describe('the slot of a session read', () => {
  it.each([
    ['a held slot', session(), { shareId: 'sh-1', sharerId: 'u-an', sharerName: 'Nguyễn Văn An', sharerGender: 'MALE', role: 'STUDENT', version: 4 }],
    ['an older server without a version', session({ shareVersion: undefined }), { shareId: 'sh-1', sharerGender: 'MALE' }],
    ['a free slot', session({ screenShare: null }), null],
    ['not a session', null, null],
  ])('%s', (_n, s, want) => {
    const got = shareSlotOf(s);
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want);
    if (_n.startsWith('an older')) expect(got).not.toHaveProperty('version');
  });
});

describe('slot events', () => {
  it.each([
    ['a start', { share_id: 's', sharer_account_id: 'u-b', state: 'STARTED', share_version: 3 }, { shareId: 's', sharerId: 'u-b', state: 'STARTED', reason: null, version: 3 }],
    ['a stop with a reason', { share_id: 's', state: 'STOPPED', reason: 'TAKEN_OVER', share_version: 4 }, { shareId: 's', sharerId: '', state: 'STOPPED', reason: 'TAKEN_OVER', version: 4 }],
    ['an unknown reason', { share_id: 's', state: 'STOPPED', reason: 'WHATEVER', share_version: 4 }, { reason: null }],
    ['no share id', { state: 'STARTED', share_version: 3 }, null],
    ['another state', { share_id: 's', state: 'PAUSED', share_version: 3 }, null],
    ['no numeric version', { share_id: 's', state: 'STARTED', share_version: '3' }, null],
  ])('%s', (_n, m, want) => {
    if (want === null) expect(shareEventOf(m)).toBeNull();
    else expect(shareEventOf(m)).toMatchObject(want);
  });
});

describe('refused starts', () => {
  const gql = (extensions: Record<string, unknown>) => new CombinedGraphQLErrors({ errors: [{ message: 'x', extensions }] });
  it.each([
    ['busy with its sharer', gql({ code: 'SHARE_BUSY', sharerName: 'Trần Thị Bình', sharerGivenName: 'Bình', sharerIsStudent: true }), { code: 'SHARE_BUSY', sharerName: 'Trần Thị Bình', sharerGivenName: 'Bình', sharerIsStudent: true }],
    ['the reason before the code', gql({ code: 'FORBIDDEN', reason: 'NOT_IN_ROOM' }), { code: 'NOT_IN_ROOM' }],
    ['a network failure', new Error('offline'), { code: '' }],
  ])('%s', (_n, e, want) => expect(shareStartError(e)).toEqual(want));
});

describe('the stage of a board read', () => {
  it.each([
    ['a share on a screen board', { kind: 'SCREEN', boardId: 'brd-s', shareId: 'sh-1' }, { boardId: 'brd-s', shareId: 'sh-1' }],
    ['a material tab', { kind: 'MATERIAL', boardId: 'brd-t', shareId: null }, { boardId: 'brd-t', shareId: null }],
    ['none', null, null],
  ])('%s', (_n, st, want) => expect(stageRefOf(st)).toEqual(want));
});

describe('the backend', () => {
  it('answers the slot of the returned session, refuses without one, and ignores a refused stop', async () => {
    const ok = shareBackendOf({ start: async () => session(), stop: async () => Promise.reject(new Error('gone')) });
    expect((await ok.start()).shareId).toBe('sh-1');
    await expect(ok.stop('sh-1')).resolves.toBeUndefined();
    const empty = shareBackendOf({ start: async () => session({ screenShare: null }), stop: async () => null });
    await expect(empty.start()).rejects.toEqual({ code: '' });
    const busy = shareBackendOf({ start: () => Promise.reject(new CombinedGraphQLErrors({ errors: [{ message: 'x', extensions: { code: 'SHARE_BUSY' } }] })), stop: async () => null });
    await expect(busy.start()).rejects.toEqual({ code: 'SHARE_BUSY' });
  });
});
