import { describe, expect, it } from 'vitest';
import { insertNoticeOf } from './notices';

describe('the notice of a failed paste or drop', () => {
  it.each([
    ['a full board, whatever the sentence says', { kind: 'limit', limit: 10, message: 'Board full' }, 'bImgFull'],
    ['a refusal with the limit reason, in another wording', { errors: [{ message: 'No more pictures', extensions: { code: 'FORBIDDEN', reason: 'IMAGE_LIMIT', limit: 10 } }] }, 'bImgFull'],
    ['a sentence that only reads like the limit is not it', new Error('Bài đã đủ 10 ảnh'), 'bImgFailed'],
    ['a file too big for the server', { kind: 'refused', message: 'Ảnh quá 10 MB', reason: 'IMAGE_TOO_LARGE' }, 'bImgBig'],
    ['a network failure', { kind: 'network' }, 'bImgFailed'],
    ['anything else', 'boom', 'bImgFailed'],
  ])('%s', (_what, error, want) => {
    expect(insertNoticeOf(error)).toBe(want);
  });
});
