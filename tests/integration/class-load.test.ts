// A class of 20 on one board for a few seconds, a couple of them losing
// their network meanwhile: nothing lost, nothing committed twice, every
// student's stream whole and the engines' pages equal to the server's.

import { expect, it } from 'vitest';
import { runClassLoad } from '../load/class-load';

it('keeps every op of a class of 20 through page turns, permission changes and a network cut', async () => {
  const f = await runClassLoad({ students: 20, seconds: 8, rate: 2, cutSeconds: 3, engines: 4 });
  expect(f.sent).toBeGreaterThan(100);
  expect({ lost: f.lost, twice: f.twice, rateCloses: f.rateCloses, streamsBroken: f.streamsBroken, pagesDiffering: f.pagesDiffering }).toEqual({
    lost: 0,
    twice: 0,
    rateCloses: 0,
    streamsBroken: 0,
    pagesDiffering: 0,
  });
  expect(f.committed + f.rejected).toBe(f.sent);
}, 120_000);
