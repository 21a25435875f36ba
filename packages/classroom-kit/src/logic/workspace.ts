// What one rejoin answer means for a student who lost the class: back in,
// the lesson is over, the "lost" page, or ask again. A student on their own
// work never gets the "lost" page: the server keeps that seat until the end.

export type ClassView = 'stage' | 'board' | 'workspace';

export type RejoinStep = 'room' | 'flash' | 'lobbyNeeded' | 'ask' | 'error';

export type RejoinOutcome = 'joined' | 'ended' | 'lost' | 'retry';

export function rejoinOutcome(step: RejoinStep, s: { view: ClassView | null; expired: boolean }): RejoinOutcome {
  if (step === 'room') return 'joined';
  if (step === 'flash') return 'ended';
  // Another device of the account is in the class: asking again changes nothing.
  if (step === 'ask') return 'lost';
  if (s.view === 'workspace') return 'retry';
  if (step === 'lobbyNeeded' || s.expired) return 'lost';
  return 'retry';
}

// The tabs between the stage, the teacher's board and the student's own work.

/** A pull within this long after coming back only marks the board tab. */
export const LATE_PULL_MS = 15_000;

export interface TabState {
  readonly view: ClassView;
  /** The teacher opened the board while the student was away: the board tab shows a dot. */
  readonly boardDot: boolean;
}

export const TAB_START: TabState = Object.freeze({ view: 'stage', boardDot: false });

export type TabEvent =
  | { kind: 'boardShown'; late: boolean }
  | { kind: 'boardGone'; hasWork: boolean }
  | { kind: 'assigned' }
  | { kind: 'staged' }
  | { kind: 'pick'; view: 'board' | 'workspace' };

export function nextTab(s: TabState, e: TabEvent): TabState {
  switch (e.kind) {
    case 'boardShown':
      if (!e.late || s.view === 'stage') return { view: 'board', boardDot: false };
      return s.view === 'board' ? s : { view: s.view, boardDot: true };
    case 'boardGone':
      if (s.view === 'board') return { view: e.hasWork ? 'workspace' : 'stage', boardDot: false };
      return { view: s.view, boardDot: false };
    case 'assigned':
      return { view: 'workspace', boardDot: s.boardDot };
    case 'staged':
      return { view: 'board', boardDot: false };
    case 'pick':
      return e.view === 'board' ? { view: 'board', boardDot: false } : { view: 'workspace', boardDot: s.boardDot };
  }
}

/** The student came back less than `LATE_PULL_MS` ago. */
export function isLatePull(now: number, reconnectedAt: number | null, windowMs: number = LATE_PULL_MS): boolean {
  return reconnectedAt !== null && now - reconnectedAt < windowMs;
}

/** The view the room reports to the server. */
export function classViewOf(view: ClassView): 'STAGE' | 'BOARD' | 'WORKSPACE' {
  return view === 'board' ? 'BOARD' : view === 'workspace' ? 'WORKSPACE' : 'STAGE';
}

export interface ShowcaseLike {
  ownerUid: string;
  ownerLocked: boolean;
  showName: boolean;
}

export type ShowcaseBandKey =
  | { key: 'wsShowOwnLocked' | 'wsShowOwn' | 'wsShowAny' }
  | { key: 'wsShowNamed'; vars: { name: string } };

/** The band over a showcased work: the student's own, a named classmate's, or an unnamed one's. */
export function showcaseBandKey(s: ShowcaseLike, viewerId: string, ownerName: string | null): ShowcaseBandKey {
  if (s.ownerUid === viewerId) return { key: s.ownerLocked ? 'wsShowOwnLocked' : 'wsShowOwn' };
  const name = ownerName?.trim();
  if (s.showName && name) return { key: 'wsShowNamed', vars: { name } };
  return { key: 'wsShowAny' };
}

export * from './work-save';
export * from './work-due';
