// The formula box's texts, from the kit's room tables.

import { mathBoxEn } from '../../../i18n/tables/math-box.en';
import { mathBoxVi } from '../../../i18n/tables/math-box.vi';

export type BoxKey = keyof typeof mathBoxVi;

export const BOX_TEXTS: Readonly<Record<'vi' | 'en', Readonly<Record<BoxKey, string>>>> = { vi: mathBoxVi, en: mathBoxEn };

export type BoxT = (key: BoxKey, vars?: Record<string, string | number>) => string;

export const boxT =
  (lang: 'vi' | 'en'): BoxT =>
  (key, vars) =>
    BOX_TEXTS[lang][key].replace(/\{\{(\w+)\}\}/g, (_, v: string) => String(vars?.[v] ?? ''));

/** The character count with the language's digit grouping. */
export const countText = (lang: 'vi' | 'en', n: number): string =>
  boxT(lang)('mathBoxCount', { n: new Intl.NumberFormat(lang === 'en' ? 'en-US' : 'vi-VN').format(n) });
