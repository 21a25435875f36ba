// Waits between activity reads that failed: 1, 2, 4, 8, 8 … s, each
// spread by half either way, so a class that lost the server together does
// not come back together.

import { ACTIVITIES_RETRY_CAP_MS } from '@moravine/classroom-kit/room/activities/index';
import { jitteredMs } from '@moravine/classroom-kit/logic/rt-pacing';

export function activitiesRetryMs(failures: number, r: number): number {
  const base = Math.min(ACTIVITIES_RETRY_CAP_MS, 1_000 * 2 ** Math.max(0, failures - 1));
  return jitteredMs(base, r);
}
