// A formula's spoken form for screen readers, in the room's language.

import { speechOf } from '../board/math/packs';
import { latexToText } from './text-form';

export function spokenMath(latex: string, ready: boolean, language: 'vi' | 'en' = 'vi'): string {
  if (ready) {
    const r = speechOf(latex, language);
    if (r.ok && r.value.trim()) return r.value;
  }
  return latexToText(latex);
}
