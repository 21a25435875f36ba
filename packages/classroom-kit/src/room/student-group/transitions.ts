// What changed between two group reads, as the main room tells it.

import type { MyGroupView } from '../groups/types';
import { enteredOf } from '../hs-state';

export interface SeenSummary {
  activityId: string | null;
  status: string | null;
  groupId: string | null;
  groupName: string | null;
  countingBack: boolean;
  inside: boolean;
}

export function seenSummaryOf(my: MyGroupView | null): SeenSummary {
  return {
    activityId: my?.activityId ?? null,
    status: my?.status ?? null,
    groupId: my?.group?.id ?? null,
    groupName: my?.group?.name ?? null,
    countingBack: !!my?.returnAt,
    inside: my?.status === 'RUNNING' && !!my.group && enteredOf(my),
  };
}

export interface SeenTransition {
  /** Info toast: moved to this group. */
  movedTo: string | null;
  /** Info toast: the countdown back was cancelled. */
  cancelled: boolean;
  /** The activity (re)started: show the work dot again. */
  workDotAgain: boolean;
  /** Not running any more: close the leave menu and the hand-in dialog. */
  closeDialogs: boolean;
  /** Open the closing sheet with this group name (unless the student left by themselves). */
  closing: string | null;
  /** The student is no longer inside. */
  leftInside: boolean;
}

export function seenTransitionOf(prev: SeenSummary, next: SeenSummary): SeenTransition {
  const running = next.status === 'RUNNING';
  const sameRunning = running && prev.status === 'RUNNING' && prev.activityId === next.activityId;
  const sameActivity = prev.activityId !== null && prev.activityId === next.activityId;
  const leftInside = prev.inside && !next.inside;
  const ended = next.status === 'ENDED';
  return {
    movedTo: sameRunning && prev.groupId !== null && next.groupId !== null && prev.groupId !== next.groupId ? next.groupName ?? '' : null,
    cancelled: sameRunning && prev.countingBack && !next.countingBack,
    workDotAgain: running && (prev.status !== 'RUNNING' || prev.activityId !== next.activityId),
    closeDialogs: prev.status === 'RUNNING' && !running,
    closing: leftInside && sameActivity && (ended || prev.countingBack) ? next.groupName ?? prev.groupName ?? '' : null,
    leftInside,
  };
}
