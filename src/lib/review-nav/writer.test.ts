import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReviewSearch } from '@moravine/classroom-kit/review/logic';
import { ReviewUrlWriter } from './writer';

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
afterEach(() => vi.useRealTimers());

function rig(url: ReviewSearch = {}) {
  const writes: ReviewSearch[] = [];
  const w = new ReviewUrlWriter('staff', { tab: url.tab ?? 'students', arrival: url.arrival ?? 'all', query: url.q ?? '', url }, (s) => writes.push(s));
  return { w, writes };
}

describe('the review address writer', () => {
  it('writes the search 300 ms after the last key, once', () => {
    const { w, writes } = rig();
    for (const q of ['A', 'An', 'Anh']) {
      w.setQuery(q);
      vi.advanceTimersByTime(299);
    }
    expect(writes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(writes).toEqual([{ q: 'Anh' }]);
  });

  it('writes a pending search first when leaving within the pause', () => {
    const { w, writes } = rig();
    w.setQuery('Bình');
    vi.advanceTimersByTime(100);
    w.flush();
    expect(writes).toEqual([{ q: 'Bình' }]);
    vi.advanceTimersByTime(1000);
    expect(writes).toHaveLength(1);
  });

  it.each([
    ['a filter goes in at once', (w: ReviewUrlWriter) => w.setFilter('late'), { tab: 'board', arrival: 'late', q: 'x' }],
    ['all is no value', (w: ReviewUrlWriter) => w.setFilter('all'), { tab: 'board', q: 'x' }],
    ['the default tab is no value', (w: ReviewUrlWriter) => w.setTab('students'), { arrival: 'absent', q: 'x' }],
    ['a blank search is no value', (w: ReviewUrlWriter) => (w.setQuery('   '), w.flush()), { tab: 'board', arrival: 'absent' }],
  ])('%s', (_name, act, written) => {
    const t = rig({ tab: 'board', arrival: 'absent', q: 'x' });
    act(t.w);
    expect(t.writes).toEqual([written]);
  });

  it('writes nothing when the address already says it', () => {
    const { w, writes } = rig({ tab: 'board' });
    w.setTab('board');
    w.setFilter('all');
    expect(writes).toEqual([]);
  });
});
