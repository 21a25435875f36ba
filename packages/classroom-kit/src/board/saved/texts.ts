// Lookups in the saved-work tables, in the subject's language.

import { lookupsOf, type Translate } from '../screens/texts';
import { savedEn } from './texts.en';
import { savedVi } from './texts.vi';

const lookup = lookupsOf({ vi: savedVi, en: savedEn });

export function savedT(language?: string | null): Translate {
  return lookup(language);
}
