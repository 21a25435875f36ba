// What the room screen gets about groups: the router of the stay and the
// student's commands. Every field is optional so a room without groups passes `{}`.

import type { GroupTier } from '../../logic/group-tier';
import type { GroupRouter } from '../router/router';
import type { GroupPhase } from '../router/phase';
import type { MyGroupView } from './types';

export type GroupAnswer = Promise<MyGroupView | null>;

/** The app's group commands; a command left out hides its button. */
export interface HsGroupActions {
  onEnter?(): GroupAnswer;
  onLeaveToMain?(): GroupAnswer;
  onDecline?(): GroupAnswer;
  onChoose?(groupId: string): GroupAnswer;
  onSubmit?(assetId: string | null): GroupAnswer;
  onRaiseHand?(on: boolean): Promise<unknown>;
  onRequestPresent?(on: boolean): Promise<unknown>;
  /** Uploads the hand-in picture; answers its asset id. */
  uploadImage?(file: File): Promise<string>;
  /** Opens (true) or closes the ended group's board for review. */
  onReview?(open: boolean): void;
}

export interface StudentRoomGroups {
  /** The session's groups summary (from the session read). */
  status?: string | null;
  version?: number | null;
  router?: GroupRouter | null;
  tier?: GroupTier;
  /** The realtime channel is lost. */
  offline?: boolean;
  actions?: HsGroupActions;
  /** Mirrors of the router, for screens that only look. */
  phase?: GroupPhase | null;
  running?: boolean;
  presenting?: { groupId?: string; name?: string | null } | null;
  /** The chat store of the group the student is inside (a `ChatStore`). */
  chat?: object | null;
  /** Own stars given at or after a time (ms), for the closing sheet. */
  starsSince?(sinceMs: number): number;
}
