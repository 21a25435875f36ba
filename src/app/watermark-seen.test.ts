// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useWatermarkSeen, type WatermarkNotes } from './watermark-seen';

function memoryNotes(seen: string[] = []): WatermarkNotes & { marked: string[] } {
  const marked: string[] = [];
  return { marked, seen: (id) => seen.includes(id) || marked.includes(id), mark: (id) => void marked.push(id) };
}

describe('the watermark-seen flag per account', () => {
  it('is read per account and kept through the notes when the student closes it', () => {
    const notes = memoryNotes(['u-binh']);
    const { result, rerender } = renderHook(({ id }) => useWatermarkSeen(id, notes), { initialProps: { id: 'u-an' as string | null } });
    expect(result.current[0]).toBe(false);
    act(() => result.current[1]());
    expect(result.current[0]).toBe(true);
    expect(notes.marked).toEqual(['u-an']);
    // Another account on the same machine has its own flag.
    rerender({ id: 'u-binh' });
    expect(result.current[0]).toBe(true);
    rerender({ id: 'u-chi' });
    expect(result.current[0]).toBe(false);
  });

  it('without an account yet it is unseen and nothing is written', () => {
    const notes = memoryNotes();
    const { result } = renderHook(() => useWatermarkSeen(null, notes));
    act(() => result.current[1]());
    expect(result.current[0]).toBe(false);
    expect(notes.marked).toEqual([]);
  });

  it('an earlier run\u2019s flag is seen at once', () => {
    const { result } = renderHook(() => useWatermarkSeen('u-an', memoryNotes(['u-an'])));
    expect(result.current[0]).toBe(true);
  });
});
