// Who is on the stage in speaker view: a new speaker takes it only after
// talking for a while and once the current one has had it long enough, so two
// people trading short phrases never make the stage flicker.

export const SPEAK_SWITCH_MS = 1_000;
export const STAGE_HOLD_MS = 3_000;

export interface StageState {
  readonly current: string | null;
  readonly since: number;
  readonly candidate: string | null;
  readonly candidateSince: number;
}

export interface StageInput {
  /** Speaking identities, loudest first. */
  readonly speaking: readonly string[];
  /** Everyone in the room, oneself included. */
  readonly present: ReadonlySet<string> | readonly string[];
  readonly teacherId?: string | null;
  readonly assistantId?: string | null;
}

export const STAGE_START: StageState = { current: null, since: 0, candidate: null, candidateSince: 0 };

const has = (set: StageInput['present'], id: string) => (Array.isArray(set) ? set.includes(id) : (set as ReadonlySet<string>).has(id));

export function stageFallback(input: StageInput): string | null {
  if (input.teacherId && has(input.present, input.teacherId)) return input.teacherId;
  if (input.assistantId && has(input.present, input.assistantId)) return input.assistantId;
  return null;
}

export function nextStage(prev: StageState, input: StageInput, now: number): StageState {
  const current = prev.current !== null && has(input.present, prev.current) ? prev.current : null;
  const top = input.speaking.find((id) => has(input.present, id)) ?? null;
  const fallback = stageFallback(input);
  // The shown time of a current one that dropped out starts again.
  const since = current === null ? now : prev.since;

  if (current !== null && input.speaking.includes(current)) {
    return same(prev, { current, since, candidate: null, candidateSince: 0 });
  }
  if (current === null) {
    const next = top ?? fallback;
    return same(prev, { current: next, since: now, candidate: null, candidateSince: 0 });
  }
  if (top === null) {
    if (fallback !== null && fallback !== current && now - since >= STAGE_HOLD_MS) {
      return { current: fallback, since: now, candidate: null, candidateSince: 0 };
    }
    return same(prev, { current, since, candidate: null, candidateSince: 0 });
  }
  const candidateSince = prev.candidate === top ? prev.candidateSince : now;
  if (now - candidateSince >= SPEAK_SWITCH_MS && now - since >= STAGE_HOLD_MS) {
    return { current: top, since: now, candidate: null, candidateSince: 0 };
  }
  return same(prev, { current, since, candidate: top, candidateSince });
}

/** The identity shown on the stage. */
export function shownSpeaker(state: StageState, input: StageInput): string | null {
  if (state.current !== null && has(input.present, state.current)) return state.current;
  return stageFallback(input);
}

// Keeps the old object when nothing changed, so a 250 ms ticker causes no redraw.
function same(prev: StageState, next: StageState): StageState {
  return prev.current === next.current &&
    prev.since === next.since &&
    prev.candidate === next.candidate &&
    prev.candidateSince === next.candidateSince
    ? prev
    : next;
}

export interface Page<T> {
  readonly items: readonly T[];
  readonly index: number;
  readonly count: number;
}

/** One page of `items`; the index is clamped, and there is always a page. */
export function pageOf<T>(items: readonly T[], size: number, index: number): Page<T> {
  const per = Math.max(1, Math.floor(size));
  const count = Math.max(1, Math.ceil(items.length / per));
  const at = Math.min(count - 1, Math.max(0, Math.floor(Number.isFinite(index) ? index : 0)));
  return { items: items.slice(at * per, at * per + per), index: at, count };
}
