// Which view the student sees, and what locks the "your work" tab.

import type { StudentView } from '../../room/props';
import type { TabState } from '../../logic/workspace';

export interface WorkSyncLike {
  status: string;
  offlineSince?: number | null;
}

/** Away: the room is flaky, or the work board's sync is off line since some time. */
export function workAwayOf(flaky: boolean, work: WorkSyncLike | null): boolean {
  if (flaky) return true;
  return !!work && work.status !== 'online' && work.offlineSince != null;
}

/**
 * The view shown: a tab on the stage becomes the board unless the student is
 * away, so an open board always shows even when its "opened" event was
 * missed while reconnecting.
 */
export function tabViewOf(tab: TabState, s: { away: boolean; hasWorkspace: boolean; boardActive: boolean }): StudentView {
  const view = tab.view === 'stage' && !s.away ? 'board' : tab.view;
  if (view === 'workspace' && s.hasWorkspace) return 'workspace';
  if (view === 'board' && s.boardActive) return 'board';
  return 'stage';
}

export type RoomScreen = 'group' | 'boards' | 'stage';

export const GROUP_PHASES: ReadonlySet<string> = new Set(['joining', 'retrying', 'group']);

export function screenOf(view: StudentView, s: { groupPhase: string | null; boardActive: boolean }): RoomScreen {
  if (s.groupPhase !== null && GROUP_PHASES.has(s.groupPhase)) return 'group';
  if (view === 'workspace' || (view === 'board' && s.boardActive)) return 'boards';
  return 'stage';
}

export interface Presenting {
  /** The quiz run shows its aggregate. */
  showAgg?: boolean;
  /** A group presents; its name when known. */
  group?: { name: string | null } | null;
  /** Another student's work is showcased. */
  otherShowcase?: boolean;
}

export function teacherPresentingOf(p: Presenting): boolean {
  return !!p.showAgg || !!p.group || !!p.otherShowcase;
}

export type MineLockText =
  | { key: 'wsTabMineGroupPresenting'; group: string }
  | { key: 'wsTabMineGroupPresentingAny' }
  | { key: 'wsTabMinePresenting' }
  | { key: 'wsTabMineLocked' };

/** Why the work tab is locked: presenting wins over the focus lock; null when open. */
export function mineLockTextOf(p: Presenting, focusLocked: boolean): MineLockText | null {
  if (teacherPresentingOf(p)) {
    const teacherOwn = !!p.showAgg || !!p.otherShowcase;
    if (p.group && !teacherOwn) return p.group.name ? { key: 'wsTabMineGroupPresenting', group: p.group.name } : { key: 'wsTabMineGroupPresentingAny' };
    return { key: 'wsTabMinePresenting' };
  }
  return focusLocked ? { key: 'wsTabMineLocked' } : null;
}

/** Under the focus lock the work tab opens only for work the teacher gave or showed during that lock. */
export function workOpenOf(focusLocked: boolean, openedDuringLock: boolean): boolean {
  return !focusLocked || openedDuringLock;
}

/**
 * The teacher's board the board screens keep drawn: the one shown, else the
 * last one shown while the class board's sync is still that board's (the
 * teacher only hid it), so hiding and showing it again never rebuilds it.
 * A board closed or replaced (no sync, or another) is let go.
 */
export function keptBoardOf<B extends { sync: unknown }>(kept: B | null, active: B | null, classSync: unknown): B | null {
  if (active) return active;
  return kept && classSync != null && kept.sync === classSync ? kept : null;
}
