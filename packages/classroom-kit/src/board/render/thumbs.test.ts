// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage } from '../model/types';
import { INK_FALLBACK } from './colors';
import { recordingContext, type Recording } from './record-ctx';
import { thumbnail } from './thumbs';

let rec: Recording;
beforeEach(() => {
  rec = recordingContext();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => rec.ctx as never);
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/png;base64,AA==');
});

describe('thumbnails', () => {
  it.each([
    ['the whole page', undefined],
    ['a cropped page', { x: 200, y: 0, w: 1200 }],
  ])('of %s are white where the page paints nothing, under the ink', (_, crop) => {
    const page = newPage();
    page.objects.set('s', { id: 's', type: ObjectType.LINE, groupId: '', zKey: 'a', props: { points: [0, 0, 100, 100], size: 4, color: 'red' } });
    expect(thumbnail(page, INK_FALLBACK, () => null, 320, 180, crop)).toMatch(/^data:image\/png/);
    const ops = rec.ops();
    const white = rec.calls.filter((c) => c.op === 'fillRect' && c.state.fill === '#FFFFFF');
    expect(white).toHaveLength(1);
    expect(white[0]!.args).toEqual([0, 0, 320, 180]);
    expect(white[0]!.state.comp).toBe('destination-over');
    // Painted after the page was cleared and drawn, so the clear cannot take it away.
    expect(rec.calls.indexOf(white[0]!)).toBeGreaterThan(ops.lastIndexOf('clearRect'));
    expect(rec.calls.indexOf(white[0]!)).toBeGreaterThan(ops.lastIndexOf('stroke'));
  });
});
