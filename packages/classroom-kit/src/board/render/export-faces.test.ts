// @vitest-environment jsdom
// A PNG export paints only once the faces of its text and author tags have loaded.
import { describe, expect, it, vi } from 'vitest';
import { newPage } from '../model/types';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from './colors';
import { recordingContext } from './record-ctx';

let loaded!: () => void;
const faces = new Promise<void>((ok) => (loaded = ok));
vi.mock('./faces', () => ({ FACES_WAIT_MS: 2_500, paintedFacesPending: () => faces }));
const { renderPagePng } = await import('./export');

describe('renderPagePng and the painted faces', () => {
  it('waits for the faces before it paints', async () => {
    const rec = recordingContext();
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => rec.ctx as never);
    vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((cb) => cb(new Blob(['png'])));
    const png = renderPagePng({ page: newPage(), palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => null, math: null, tags: [{ x: 10, y: 10, name: 'Cô Lan' }] });
    await new Promise((r) => setTimeout(r, 0));
    expect(rec.calls.filter((c) => c.op === 'fillText')).toHaveLength(0);
    loaded();
    expect(await png).not.toBeNull();
    expect(rec.calls.filter((c) => c.op === 'fillText').map((c) => c.args[0])).toEqual(['Cô Lan']);
  });
});
