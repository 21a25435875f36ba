import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model/ops';
import { FakeBoard, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import type { EngineOptions } from './types';

async function opened(engine: Partial<EngineOptions> = {}) {
  const b = new FakeBoard({ engine });
  b.engine.bind();
  await b.online(flush, { canWrite: true });
  await flush();
  b.engine.setUnitsPerCssPx(1);
  return b;
}

useBoardTestClock();

const images = (b: FakeBoard, pageId = 'p1') => [...b.engine.page(pageId)!.objects.values()].filter((o) => o.type === ObjectType.IMAGE);
const sentImages = (b: FakeBoard) => b.socket.ops().filter((op) => op.kind.case === 'addObject');
const photo = (type = 'image/jpeg', size = 10) => new File([new Uint8Array(size)], 'a', { type });

describe('placing an uploaded photo', () => {
  it('puts it at the free spot of the viewed page, sends it and selects it', async () => {
    const b = await opened();
    b.engine.setTool('pen');
    expect(b.engine.placeImage('p1', { assetId: 'as-1', url: 'https://x/as-1', w: 2000, h: 1500 })).toBe(true);
    const [img] = images(b);
    expect(img!.props).toMatchObject({ assetId: 'as-1', points: [], box: { x: 520, y: 240, w: 560, h: 420 } });
    expect(sentImages(b)).toHaveLength(1);
    expect([b.engine.getState().tool, b.engine.getState().selection]).toEqual(['select', [img!.id]]);
  });

  it('avoids what is already drawn', async () => {
    const b = new FakeBoard();
    b.seed('p1', { ...stroke('s', 0, 0), props: { points: [500, 300, 1100, 600], color: 'black', size: 2 } });
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    await flush();
    b.engine.placeImage('p1', { assetId: 'as-1', url: 'u', w: 400, h: 300 });
    expect(images(b)[0]!.props.box).toMatchObject({ x: 0, y: 0 });
  });

  it('goes to the page the student may write now when its page was deleted meanwhile', async () => {
    const b = await opened();
    b.play(ops.deletePage('p2'));
    await flush();
    expect(b.engine.placeImage('p2', { assetId: 'as-1', url: 'u', w: 4, h: 3 })).toBe(true);
    expect(images(b, 'p1')).toHaveLength(1);
  });

  it('is refused where the student may not write', async () => {
    const b = new FakeBoard();
    b.engine.bind();
    await b.online(flush, { canWrite: false });
    expect(b.engine.placeImage('p1', { assetId: 'as-1', url: 'u', w: 4, h: 3 })).toBe(false);
  });
});

describe('pasting or dropping a photo', () => {
  it('has no path without an uploader', async () => {
    const b = await opened();
    expect(b.engine.insertImage).toBeUndefined();
  });

  it.each([
    ['a GIF', photo('image/gif'), { w: 4, h: 3 }, 'bImgType'],
    ['a file over 10 MB', photo('image/png', 10 * 1024 * 1024 + 1), { w: 4, h: 3 }, 'bImgBig'],
    ['a file that does not decode', photo('image/png'), null, 'bImgBroken'],
  ])('refuses %s before uploading', async (_what, file, size, key) => {
    const uploads: Blob[] = [];
    const b = await opened({
      uploadImage: async (f) => (uploads.push(f), { assetId: 'as-1', url: 'u' }),
      measureImage: async () => (size ? size : Promise.reject(new Error('broken'))),
    });
    expect(await b.engine.insertImage!(file)).toBe(false);
    expect([uploads.length, b.notices.map((n) => n.key)]).toEqual([0, [key]]);
  });

  it('uploads, then adds it centred where it was dropped, with the busy flag meanwhile', async () => {
    let answer!: (v: { assetId: string; url: string }) => void;
    const b = await opened({
      uploadImage: () => new Promise((r) => (answer = r)),
      measureImage: async () => ({ w: 800, h: 600 }),
    });
    const done = b.engine.insertImage!(photo(), { x: 400, y: 300 });
    await flush();
    expect(b.engine.getState().uploading).toBe(true);
    answer({ assetId: 'as-9', url: 'https://x/as-9' });
    expect(await done).toBe(true);
    expect(images(b)[0]!.props.box).toEqual({ x: 120, y: 90, w: 560, h: 420 });
    expect([b.engine.getState().uploading, b.engine.getState().tool]).toEqual([false, 'select']);
  });

  it('tells a full board by the refusal\u2019s reason', async () => {
    const b = await opened({
      uploadImage: () => Promise.reject({ kind: 'limit', limit: 10, message: 'whatever' }),
      measureImage: async () => null,
    });
    expect(await b.engine.insertImage!(photo())).toBe(false);
    expect(b.notices.map((n) => n.key)).toEqual(['bImgFull']);
  });
});
