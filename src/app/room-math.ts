// The class's formula context: the room entry's grade, subject family and
// language, handed to each board engine of the room so that formulas are
// typed with the rules of the class.

import { useEffect, useMemo } from 'react';
import { mathContextOf, type MathCtxInput, type MathEntryLike } from '@moravine/classroom-kit/board/math/mathedit';

/** The context of the entry, the same object while its fields stay the same. */
export function useMathContext(entry: MathEntryLike | null | undefined): MathCtxInput | undefined {
  const { grade, gradeHint, subjectFamily, subjectName, language } = entry ?? {};
  return useMemo(
    () => (entry ? mathContextOf({ grade, gradeHint, subjectFamily, subjectName, language }) : undefined),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [!!entry, grade, gradeHint, subjectFamily, subjectName, language],
  );
}

/** Gives the engine the class's context, again whenever it changes. */
export function useEngineMathContext(engine: { setMathContext(input: MathCtxInput): void } | null, ctx: MathCtxInput | undefined): void {
  useEffect(() => {
    if (engine && ctx) engine.setMathContext(ctx);
  }, [engine, ctx]);
}
