import { describe, expect, it } from 'vitest';
import type { QueuedImage } from '../student-image/queue';
import { eventToastOf, imagePillOf } from './pill';
import { addImageT } from './texts';

const t = addImageT('VI');
const item = (status: QueuedImage['status'], pct = 0) => ({ status, pct }) as QueuedImage;

describe('the photo button\u2019s pill', () => {
  it.each([
    ['a failed photo says it will be retried', [item('sending', 40), item('failed')], false, 'Chưa gửi được — sẽ thử lại khi có mạng'],
    ['else the first photo\u2019s progress', [item('sending', 40), item('sending', 0)], true, 'Ảnh đang gửi… 40%'],
    ['else a full board', [], true, 'Bài đã đủ 10 ảnh'],
    ['else nothing', [], false, null],
  ])('%s', (_what, items, full, want) => {
    expect(imagePillOf({ items, quota: null }, full, 'work', 10, t)?.text ?? null).toBe(want);
  });
});

describe('the toasts of queue events', () => {
  it.each([
    ['placed', { kind: 'placed', assetId: 'a' }, 'work', null],
    ['full on a work', { kind: 'full', limit: 10 }, 'work', 'Bài đã đủ 10 ảnh'],
    ['full on a group board', { kind: 'full', limit: 20 }, 'group', 'Bảng nhóm đã đủ 20 ảnh'],
    ['refused with the server\u2019s words', { kind: 'refused', message: 'Bạn không viết được lên bảng này' }, 'work', 'Bạn không viết được lên bảng này'],
    ['refused without', { kind: 'refused', message: '' }, 'work', 'Chưa chèn được ảnh. Kiểm tra mạng rồi thử lại.'],
    ['lost on a group board', { kind: 'lost' }, 'group', 'Ảnh chưa gửi được — bảng nhóm đã đóng'],
  ] as const)('%s', (_what, e, kind, want) => {
    expect(eventToastOf(e, kind, t)?.text ?? null).toBe(want);
  });
});
