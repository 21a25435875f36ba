import { describe, expect, it } from 'vitest';
import { checkPair, checkTable } from '../../i18n/check';
import { canvasText, canvasTexts } from './texts';

describe('canvas texts', () => {
  it('have both languages with the same keys and variables', () => {
    // English has a singular form beside some texts; Vietnamese needs none.
    const en = Object.fromEntries(Object.entries(canvasTexts.en).filter(([k]) => !k.endsWith('_one')));
    const ones = Object.keys(canvasTexts.en).filter((k) => k.endsWith('_one'));
    expect([...checkTable('canvas vi', canvasTexts.vi), ...checkPair('canvas', canvasTexts.vi, en, 'en')]).toEqual([]);
    for (const k of ones) expect(canvasTexts.vi, k).toHaveProperty(k.replace(/_one$/, ''));
  });

  it.each<['VI' | 'EN', number, string]>([
    ['VI', 1, 'Bảng trang 2, 1 nét'],
    ['EN', 1, 'Board page 2, 1 stroke'],
    ['EN', 3, 'Board page 2, 3 strokes'],
  ])('%s with %d strokes: %s', (lang, count, want) => {
    expect(canvasText(lang)('figure', { n: 2, count })).toBe(want);
  });
});
