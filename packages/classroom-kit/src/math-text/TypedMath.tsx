// A typed short answer drawn as the formula it reads as; converted again
// once the module is ready, whose typing rules know more.

import { useMemo } from 'react';
import { tableLang, useRoomLanguage } from '../i18n/language';
import { MathChip } from './MathChip';
import { typedToLatex } from './typed';
import { useMathEpoch } from './use-math-epoch';

export function TypedMath({ keys, grade = 0, size }: { keys: string; grade?: number; size?: number }) {
  const epoch = useMathEpoch();
  const language = tableLang(useRoomLanguage());
  const latex = useMemo(() => typedToLatex(keys, grade, language), [keys, grade, language, epoch]);
  return latex ? <MathChip latex={latex} size={size} /> : null;
}
