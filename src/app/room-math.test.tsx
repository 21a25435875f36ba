// @vitest-environment jsdom
import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useMathContext } from './room-math';

describe('the class formula context of the room entry', () => {
  const entry = { grade: null as number | null, gradeHint: 7, subjectFamily: 'PHYSICS', subjectName: 'Vật lí', language: 'EN', boardUiLevel: 'G6_12' };

  it('reads grade, family, name and language, and keeps one object while they stay', () => {
    const r = renderHook(({ e }) => useMathContext(e), { initialProps: { e: entry as typeof entry | null } });
    const first = r.result.current;
    expect(first).toEqual({ grade: 7, family: 'PHYSICS', label: 'Vật lí', lang: 'en' });
    r.rerender({ e: { ...entry, boardUiLevel: 'G3_5' } });
    expect(r.result.current).toBe(first);
    r.rerender({ e: { ...entry, grade: 8 } });
    expect(r.result.current).toEqual({ ...first, grade: 8 });
    r.rerender({ e: null });
    expect(r.result.current).toBeUndefined();
  });
});
