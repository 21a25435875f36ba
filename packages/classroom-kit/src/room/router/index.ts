export { GroupRouter, groupRetryMs } from './router';
export { GROUP_ROOM_PHASES, groupPhaseOf, type GroupPhase } from './phase';
export type { CastStore, GroupRouterDeps, GroupRouterState } from './types';
export { sessionCastStore } from './cast-store';
export { targetRoomOf, groupRtOf } from '../groups';
