import { describe, expect, it } from 'vitest';
import { IMAGE_MAX_BYTES, type Rotation } from './geometry';
import { prepareDecoded, prepareImage, UnreadableImage, type PhotoCanvas } from './prepare';

/** A canvas that records what is drawn and answers JPEGs of the given sizes per quality. */
function recordingCanvas(sizes: Record<number, number> = {}) {
  const calls: string[] = [];
  const made: [number, number][] = [];
  let released = 0;
  const canvas: PhotoCanvas = {
    make(w, h) {
      made.push([w, h]);
      const ctx = {
        set fillStyle(v: string) {
          calls.push(`fill ${v}`);
        },
        fillRect: (...a: number[]) => calls.push(`rect ${a.join(' ')}`),
        scale: (x: number) => calls.push(`scale ${x}`),
        translate: (x: number, y: number) => calls.push(`move ${x} ${y}`),
        rotate: (r: number) => calls.push(`turn ${Math.round((r * 180) / Math.PI)}`),
        drawImage: (_s: unknown, x: number, y: number, w: number, h: number) => calls.push(`draw ${x} ${y} ${w} ${h}`),
      } as unknown as CanvasRenderingContext2D;
      return {
        ctx,
        encode: async (q: number) => (calls.push(`jpeg ${q}`), new Blob([new Uint8Array(sizes[q] ?? 100)], { type: 'image/jpeg' })),
        release: () => void released++,
      };
    },
  };
  return { canvas, calls, made, released: () => released };
}

const photo = (type = 'image/jpeg') => new File([new Uint8Array(8)], 'IMG.jpg', { type });
const source = {} as CanvasImageSource;

describe('preparing a photo', () => {
  it.each<[string, Rotation, string[]]>([
    ['upright', 0, ['move 0 0', 'turn 0']],
    ['a quarter turn moves by the turned width', 90, ['move 0 0', 'move 3000 0', 'turn 90']],
    ['a half turn by both sides', 180, ['move 0 0', 'move 4000 3000', 'turn 180']],
    ['three quarters by the turned height', 270, ['move 0 0', 'move 0 4000', 'turn 270']],
  ])('draws on white, scaled, %s', async (_what, rotation, moves) => {
    const c = recordingCanvas();
    const p = await prepareDecoded(photo(), { source, w: 4000, h: 3000 }, { rotation, canvas: c.canvas });
    expect([p.file.name, p.file.type]).toEqual(['anh.jpg', 'image/jpeg']);
    expect(c.calls).toEqual(['fill #fff', `rect 0 0 ${p.w} ${p.h}`, 'scale 0.5', ...moves, 'draw 0 0 4000 3000', 'jpeg 0.85']);
    expect(c.released()).toBe(1);
  });

  it('shifts by the crop origin in pixels of the turned photo', async () => {
    const c = recordingCanvas();
    const p = await prepareDecoded(photo(), { source, w: 1000, h: 800 }, { rotation: 90, crop: { x: 0.5, y: 0.25, w: 0.5, h: 0.5 }, canvas: c.canvas });
    expect([p.w, p.h, c.made[0]]).toEqual([400, 500, [400, 500]]);
    expect(c.calls).toContain('move -400 -250');
  });

  it('encodes again at 0.7 when the JPEG at 0.85 is over 10 MiB', async () => {
    const c = recordingCanvas({ 0.85: 11 * 1024 * 1024, 0.7: 6 * 1024 * 1024 });
    const p = await prepareDecoded(photo(), { source, w: 2000, h: 1500 }, { canvas: c.canvas });
    expect(c.calls.filter((x) => x.startsWith('jpeg'))).toEqual(['jpeg 0.85', 'jpeg 0.7']);
    expect(p.file.size).toBe(6 * 1024 * 1024);
    expect(p.file.size).toBeLessThan(IMAGE_MAX_BYTES);
  });

  it.each([
    ['a JPEG goes as it is', 'image/jpeg', 'image/jpeg'],
    ['a PNG goes as it is', 'image/png', 'image/png'],
    ['a HEIC cannot', 'image/heic', null],
  ])('without a usable canvas: %s', async (_what, type, want) => {
    const none: PhotoCanvas = { make: () => null };
    const got = await prepareDecoded(photo(type), { source, w: 4000, h: 3000 }, { canvas: none }).then(
      (p) => [p.file.type, p.w, p.h],
      (e: unknown) => e instanceof UnreadableImage,
    );
    expect(got).toEqual(want ? [want, 2000, 1500] : true);
  });

  it('releases the decoded photo at once, and calls a photo that does not decode unreadable', async () => {
    let closed = 0;
    const c = recordingCanvas();
    await prepareImage(photo(), { canvas: c.canvas, decode: async () => ({ source, w: 10, h: 10, close: () => void closed++ }) });
    expect(closed).toBe(1);
    await expect(prepareImage(photo(), { decode: () => Promise.reject(new Error('bad')) })).rejects.toBeInstanceOf(UnreadableImage);
  });
});
