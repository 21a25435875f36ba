import { describe, expect, it } from 'vitest';
import { checkPair, checkTable } from '../../i18n/check';
import { tierT, UI_LEVELS } from './levels';
import { boardStudentTables, boardT, tableLookup } from './texts';

const VARIANT = /_(g12|g612)$/;

describe('student board tables', () => {
  it('has every key in both languages with the same variables', () => {
    expect(checkPair('board-student', boardStudentTables.vi, boardStudentTables.en, 'en')).toEqual([]);
    expect(checkPair('board-student', boardStudentTables.en, boardStudentTables.vi, 'vi')).toEqual([]);
  });

  it.each(['vi', 'en'] as const)('%s: no empty text, plural pairs whole, every variant beside its plain key', (lang) => {
    expect(checkTable(`board-student.${lang}`, boardStudentTables[lang])).toEqual([]);
  });

  it('resolves every level variant of every key at every level, in both languages', () => {
    const bases = new Set(Object.keys(boardStudentTables.vi).map((k) => k.replace(/_(one|other)$/, '').replace(VARIANT, '')));
    const unresolved: string[] = [];
    for (const lang of ['VI', 'EN']) {
      const t = boardT(lang);
      for (const level of UI_LEVELS) {
        for (const key of bases) {
          const text = tierT(t, level)(key, { count: 2, n: 1, m: 2, t: 'X', name: 'X', key: 'K', limit: 50 });
          if (!text || text === key || /\{\{/.test(text)) unresolved.push(`${lang} ${level} ${key}`);
        }
      }
    }
    expect(unresolved).toEqual([]);
  });

  it('reads the same in both plural forms in Vietnamese', () => {
    const t = boardStudentTables.vi;
    expect(Object.keys(t).filter((k) => k.endsWith('_one') && t[k] !== t[k.replace(/_one$/, '_other')])).toEqual([]);
  });

  it('picks the plural form by count and fills variables', () => {
    const en = boardT('EN');
    expect([en('strokes', { count: 1 }), en('strokes', { count: 3 }), en('pageNM', { n: 2, m: 5 })]).toEqual(['1 stroke', '3 strokes', 'Page 2/5']);
    expect(boardT('VI')('strokes', { count: 1 })).toBe('1 nét');
  });

  it('reads an unknown key as itself', () => {
    expect(tableLookup({}, 'vi')('nope')).toBe('nope');
  });
});
