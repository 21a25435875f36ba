import type { World } from '../../world';
import { activityOf } from './state';

/** The session read's groups fields: the device catches up on a lost `groups.changed` by them. */
export function groupsSummaryOf(world: World, sessionId: string): { groupsStatus: string | null; groupsVersion: number } {
  const a = activityOf(world, sessionId);
  return { groupsStatus: a?.status ?? null, groupsVersion: a?.version ?? 0 };
}
