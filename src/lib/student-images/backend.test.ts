import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { describe, expect, it } from 'vitest';
import { NetworkFailure } from '../errors';
import { headersOf } from './backend';
import { studentImageErrorOf } from './errors';
import { putFailureOf } from './put';

const refusal = (extensions: Record<string, unknown>, message = 'Bài đã đủ 10 ảnh') => new CombinedGraphQLErrors({ errors: [{ message, extensions }] });

describe('the upload address\u2019s headers', () => {
  it('splits each line at its first colon and skips lines without a name', () => {
    expect(headersOf(['Content-Type: image/jpeg', ' x-amz-meta: a:b ', ': nameless', 'no colon'])).toEqual({ 'Content-Type': 'image/jpeg', 'x-amz-meta': 'a:b' });
  });
});

describe('what a PUT\u2019s status means', () => {
  it.each([
    [200, null],
    [204, null],
    [0, 'network'],
    [500, 'network'],
    [503, 'network'],
    [403, 'refused'],
    [409, 'refused'],
  ])('%i', (status, kind) => {
    expect(putFailureOf(status)?.kind ?? null).toBe(kind);
  });
});

describe('what a failed upload means to the queue', () => {
  it.each([
    ['the limit reason, with its number', refusal({ code: 'FORBIDDEN', reason: 'IMAGE_LIMIT', limit: 20 }, 'Bảng nhóm đã đủ ảnh'), { kind: 'limit', limit: 20, message: 'Bảng nhóm đã đủ ảnh' }],
    ['another refusal, with the server\u2019s message', refusal({ code: 'FORBIDDEN' }, 'Bạn không viết được lên bảng này'), { kind: 'refused', message: 'Bạn không viết được lên bảng này' }],
    ['a too-big refusal keeps its reason', refusal({ code: 'BAD_REQUEST', reason: 'IMAGE_TOO_LARGE' }, 'Ảnh quá 10 MB'), { kind: 'refused', message: 'Ảnh quá 10 MB', reason: 'IMAGE_TOO_LARGE' }],
    ['an error the server did not classify', refusal({ code: 'INTERNAL' }), { kind: 'network' }],
    ['no answer', new NetworkFailure(new TypeError('fetch failed')), { kind: 'network' }],
    ['a queue error passes through', { kind: 'refused', message: '' }, { kind: 'refused', message: '' }],
  ])('%s', (_what, error, want) => {
    expect(studentImageErrorOf(error)).toEqual(want);
  });
});
