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
