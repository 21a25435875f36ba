// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage } from '../model/types';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from './colors';
import type { BoardImage } from './context';
import { drawPage } from './page';
import { recordingContext, type Recording } from './record-ctx';

// Only the renderer is imported here: the tile must not depend on some
// other module having been loaded first.

let tileCtx: Recording;
beforeEach(() => {
  tileCtx = recordingContext();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => tileCtx.ctx as never);
});

describe('an image lost for good paints as the missing-image tile', () => {
  it.each([
    { name: 'an inserted image', bg: undefined, box: [100, 50, 320, 180], label: 'Image no longer available' },
    { name: 'the page background', bg: 'bg:p1', box: [8, 8, 1584, 884], label: 'Ảnh không còn' },
  ])('$name', ({ bg, box, label }) => {
    const lost: BoardImage = { missing: true, label };
    const page = newPage();
    if (bg) page.bg = bg;
    else page.objects.set('img', { id: 'img', type: ObjectType.IMAGE, groupId: '', zKey: 'a', props: { points: [], box: { x: 100, y: 50, w: 320, h: 180 }, assetId: 'a1' } });
    const rec = recordingContext();
    drawPage({ ctx: rec.ctx, scale: 1, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => lost, loadingLabel: 'Uploading image…', math: null }, page);
    const draws = rec.calls.filter((c) => c.op === 'drawImage');
    expect(draws).toHaveLength(1);
    const tile = draws[0]!.args[0] as HTMLCanvasElement;
    expect([tile.width, tile.height]).toEqual([480, 270]);
    expect(draws[0]!.args.slice(1)).toEqual(box);
    // The tile carries the lost label, not the loading one.
    expect(tileCtx.calls.filter((c) => c.op === 'fillText').map((c) => c.args[0])).toEqual([label]);
    expect(rec.calls.some((c) => c.op === 'fillText')).toBe(false);
  });
});

describe('the missing-image tile and its face', () => {
  it.each([
    { name: 'is kept once written in its face', loaded: true, made: 1 },
    { name: 'is written again while its face is still loading', loaded: false, made: 2 },
  ])('$name', async ({ loaded, made }) => {
    const { missingImageTile } = await import('../missing-image/tile');
    // jsdom has no font loading: the document's fonts say what the test needs.
    Object.defineProperty(document, 'fonts', { configurable: true, value: { check: () => loaded } });
    const label = `Ảnh không còn ${loaded}`;
    const tiles = new Set([missingImageTile(label, '#888'), missingImageTile(label, '#888')]);
    expect(tiles.size).toBe(made);
    expect(tileCtx.calls.filter((c) => c.op === 'fillText')).toHaveLength(made);
    delete (document as { fonts?: unknown }).fonts;
  });
});
