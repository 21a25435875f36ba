// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { announceSpot } from './announce';

describe('announceSpot', () => {
  it('says the sentence, repeats it after 2.5 s at most, and empties after the spots are gone', () => {
    document.body.innerHTML = '<div class="board"><div class="bspot-live"></div></div>';
    const frame = document.querySelector('.board')!;
    const region = frame.querySelector('.bspot-live')!;
    const steps: [number, number, string][] = [
      [1, 0, 'Nhìn đây'],
      [1, 1000, 'Nhìn đây'],
      [1, 2500, 'Nhìn đây\u00a0'],
      [0, 3000, 'Nhìn đây\u00a0'],
      [0, 5000, ''],
    ];
    for (const [spots, now, text] of steps) {
      announceSpot(frame, spots, 'Nhìn đây', now);
      expect(region.textContent, `at ${now}`).toBe(text);
    }
  });
});
