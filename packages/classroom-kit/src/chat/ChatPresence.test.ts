import { describe, expect, it } from 'vitest';
import { presenceOf } from './ChatPresence';

describe('presenceOf', () => {
  const remotes = [{ identity: 'u-gv-lan' }, { identity: 'u-binh' }, { identity: 'u-binh' }];
  // [state, presence: sorted ids with the viewer, or null to keep the last list]
  const cases: [string, string[] | null][] = [
    ['connected', ['u-an', 'u-binh', 'u-gv-lan']],
    ['reconnecting', null],
    ['disconnected', null],
    ['connecting', null],
  ];
  it.each(cases)('%s', (state, want) => expect(presenceOf(state, 'u-an', remotes)).toEqual(want));
});
