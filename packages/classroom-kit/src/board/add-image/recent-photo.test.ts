import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { setRecentImage } from '../image-recent';
import { newPage, type BObject } from '../model/types';
import { recentPhotoOf } from './recent-photo';

const photo = (id: string, assetId: string, locked = false): BObject => ({ id, type: ObjectType.IMAGE, groupId: '', zKey: id, props: { points: [], assetId, box: { x: 0, y: 0, w: 10, h: 10 }, locked } });

describe('the selection bar\u2019s photo just added', () => {
  const page = newPage();
  for (const o of [photo('a', 'as-new'), photo('b', 'as-old'), photo('c', 'as-new', true)]) page.objects.set(o.id, o);
  it.each([
    ['the recent photo selected alone', false, ['a'], 'a'],
    ['another photo', false, ['b'], null],
    ['the recent photo with something else', false, ['a', 'b'], null],
    ['a locked copy of it', false, ['c'], null],
    ['for a teacher', true, ['a'], null],
  ])('%s', (_what, isTeacher, selection, want) => {
    const engine = { viewer: { isTeacher }, page: () => page };
    setRecentImage(engine, { assetId: 'as-new', edit: () => {} });
    expect(recentPhotoOf(engine, { selection, viewPageId: 'p' })?.id ?? null).toBe(want);
  });
});
