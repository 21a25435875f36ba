import { describe, expect, it } from 'vitest';
import { onFirstUse } from './on-first-use';

describe('onFirstUse', () => {
  it('makes nothing until asked, then makes once and keeps the value, null included', () => {
    for (const made of [{ n: 1 }, null]) {
      let calls = 0;
      const get = onFirstUse(() => {
        calls++;
        return made;
      });
      expect(calls).toBe(0);
      expect(get()).toBe(made);
      expect(get()).toBe(made);
      expect(calls).toBe(1);
    }
  });

  it('tries again after a failed make', () => {
    let calls = 0;
    const get = onFirstUse(() => {
      if (++calls === 1) throw new Error('no data');
      return 'ok';
    });
    expect(() => get()).toThrow('no data');
    expect(get()).toBe('ok');
    expect(calls).toBe(2);
  });
});
