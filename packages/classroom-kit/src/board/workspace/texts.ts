// Lookups in the work tables, in the subject's language.

import { boardLang, tableLookup, type Translate } from '../screens/texts';
import { workEn } from './texts.en';
import { workVi } from './texts.vi';

const tables = { vi: workVi, en: workEn } as const;

export function workT(language: string | null | undefined): Translate {
  const lang = boardLang(language);
  return tableLookup(tables[lang], lang);
}
