import { describe, expect, it } from 'vitest';
import { checkPair, checkTable } from '../../../i18n/check';
import { FRAME_EN, FRAME_VI, frameText } from './texts';

describe('formula editor frame texts', () => {
  it('has the same keys and variables in English as in Vietnamese', () => expect(checkPair('frame', FRAME_VI, FRAME_EN, 'en')).toEqual([]));
  it.each([
    ['vi', FRAME_VI],
    ['en', FRAME_EN],
  ])('(%s) has no empty text and every variant beside its plain key', (lang, table) => expect(checkTable(`frame.${lang}`, table)).toEqual([]));
  it.each([
    ['VI', 'Ô {{at}} trên {{of}}', 'Ô 2 trên 5'],
    ['EN', 'Box {{at}} of {{of}}', 'Box 2 of 5'],
  ] as const)('fills the variables (%s)', (lang, _, want) => expect(frameText(lang)('progress', { at: 2, of: 5 })).toBe(want));
});
