import { describe, expect, it } from 'vitest';
import { CARD_SESSION_KEY, createCardSessionStore, entryVarsOf } from './card-session';

function memory() {
  const m = new Map<string, string>();
  return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v), removeItem: (k: string) => void m.delete(k), m };
}

describe('card session', () => {
  it('keeps the last channel session opened, drops it for a timetable lesson, and survives a reload', () => {
    const s = memory();
    const store = createCardSessionStore(() => s);
    store.getState().pick({ subjectId: 'sub-1', channelSessionId: 'cs-a' });
    store.getState().pick({ subjectId: 'sub-1', channelSessionId: 'cs-b' });
    expect(createCardSessionStore(() => s).getState().choice).toEqual({ subjectId: 'sub-1', sessionId: 'cs-b' });
    store.getState().pick({ subjectId: 'sub-1', channelSessionId: null });
    expect(s.m.has(CARD_SESSION_KEY)).toBe(false);
  });

  it.each([['not json'], ['{"subjectId":1,"sessionId":"x"}'], ['null']])('an unreadable value %s reads as none', (raw) => {
    const s = memory();
    s.setItem(CARD_SESSION_KEY, raw);
    expect(createCardSessionStore(() => s).getState().choice).toBeNull();
  });

  it('entry variables only for the subject picked', () => {
    const c = { subjectId: 'sub-1', sessionId: 'cs-a' };
    expect(entryVarsOf(c, 'sub-1')).toEqual({ sessionId: 'cs-a' });
    expect(entryVarsOf(c, 'sub-2')).toEqual({});
    expect(entryVarsOf(null, 'sub-1')).toEqual({});
  });
});
