import { describe, expect, it } from 'vitest';
import type { Background } from '../model/background';
import { COLOR_FALLBACK } from '../render/colors';
import { gpuBackdrop } from './backdrop';

const none = () => '';

describe('the GPU backdrop of a page background', () => {
  it.each<[Background | undefined, number, string | null, string | null]>([
    [undefined, 1, null, null],
    ['plain', 1, null, null],
    // The module draws the white page's dots itself.
    ['dots', 1, null, null],
    ['lines', 1, 'ruled:lines@1600', null],
    ['grid', 0.5, 'ruled:grid@800', null],
    ['oli', 4, 'ruled:oli@4096', null],
    ['chalk_black', 1, null, COLOR_FALLBACK.chalkBlack],
    ['chalk_green', 1, null, COLOR_FALLBACK.chalkGreen],
    ['chalk_green_dots', 1, 'ruled:chalk_green_dots@1600', COLOR_FALLBACK.chalkGreen],
    ['chalk_black_lines', 0.8, 'ruled:chalk_black_lines@1280', COLOR_FALLBACK.chalkBlack],
  ])('%s at %s px per unit: picture %s on surface %s', (background, scale, key, surface) => {
    expect(gpuBackdrop(background, scale, none)).toEqual({ key, surface });
  });

  it('takes the chalkboard colour from the page style', () => {
    expect(gpuBackdrop('chalk_green_grid', 1, (p) => (p === '--board-chalk-green' ? '#204030' : '')).surface).toBe('#204030');
  });
});
