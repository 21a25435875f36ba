// Lookups in the student board tables: variables, plural forms by `count`,
// and the level variants of a key.

import { boardStudentEn } from './texts.en';
import { boardStudentVi, type BoardStudentKey } from './texts.vi';

export type BoardLang = 'vi' | 'en';
export type Translate = (key: string, vars?: Readonly<Record<string, unknown>>) => string;

export const boardStudentTables: Readonly<Record<BoardLang, Readonly<Record<string, string>>>> = {
  vi: boardStudentVi,
  en: boardStudentEn,
};

export type { BoardStudentKey };

/** "VI" or "EN" as the school reports a subject's language. */
export function boardLang(language: string | null | undefined): BoardLang {
  return language === 'EN' || language === 'en' ? 'en' : 'vi';
}

function fill(text: string, vars: Readonly<Record<string, unknown>> | undefined): string {
  return text.replace(/\{\{\s*(\w+)\s*\}\}/g, (_, name: string) => String(vars?.[name] ?? ''));
}

/** A lookup over one table; an unknown key reads as itself, never as nothing. */
export function tableLookup(table: Readonly<Record<string, string>>, lang: BoardLang): Translate {
  const t: Translate = (key, vars) => {
    const count = vars?.count;
    if (typeof count === 'number') {
      const form = lang === 'en' && count === 1 ? 'one' : 'other';
      const plural = table[`${key}_${form}`];
      if (plural !== undefined) return fill(plural, vars);
    }
    const text = table[key];
    return text === undefined ? key : fill(text, vars);
  };
  return Object.assign(t, { has: (key: string) => key in table || `${key}_other` in table });
}

/** A lookup a language over a pair of tables, each made when first asked for. */
export function lookupsOf(tables: Readonly<Record<BoardLang, Readonly<Record<string, string>>>>): (language?: string | null) => Translate {
  const made: Partial<Record<BoardLang, Translate>> = {};
  return (language) => {
    const lang = boardLang(language);
    return (made[lang] ??= tableLookup(tables[lang], lang));
  };
}

const boardLookup = lookupsOf(boardStudentTables);

/** The student board texts in a subject's language. */
export function boardT(language?: string | null): Translate {
  return boardLookup(language);
}

/** Whether a lookup knows a key: lookups made here say so, others are asked and compared. */
export function hasKey(t: Translate, key: string): boolean {
  const has = (t as Translate & { has?: (k: string) => boolean }).has;
  if (has) return has(key);
  const got = t(key);
  return got !== key && got !== '';
}
