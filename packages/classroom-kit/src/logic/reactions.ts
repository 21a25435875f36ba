// The six reactions a class knows, and how one flies across the screen.
// The list is a contract with every receiver: no other reaction exists.

import type { AgeBand, Reaction } from '../room/props';

export interface ReactionDef {
  readonly code: Reaction;
  /** Drawn by the style sheet as `.emoji[data-emoji=<picture>]`. */
  readonly picture: string;
  readonly textKey: string;
}

export const REACTIONS: readonly ReactionDef[] = Object.freeze([
  { code: 'THUMBS_UP', picture: 'thumbs-up', textKey: 'rxLike' },
  { code: 'CLAP', picture: 'clapping-hands', textKey: 'rxClap' },
  { code: 'HEART', picture: 'red-heart', textKey: 'rxLove' },
  { code: 'SMILE', picture: 'grinning-face-with-smiling-eyes', textKey: 'rxHappy' },
  { code: 'WOW', picture: 'face-with-open-mouth', textKey: 'rxWow' },
  { code: 'THINKING', picture: 'thinking-face', textKey: 'rxThink' },
]);

/** The reaction button ignores presses this long after one. */
export const REACTION_COOLDOWN_MS = 200;
/** A refused send is tried once more after this. */
export const REACT_RETRY_MS = 2_100;
/** Flight time of a flying reaction or star. */
export const RX_FLOAT_MS = 3_600;
/** A flight is removed this long after it started (a timer, not the animation end). */
export const RX_REMOVE_MS = 3_850;
/** Items flying at once; the oldest is dropped first. */
export const RX_FLOAT_MAX = 28;

/** A 1×1 transparent GIF: image elements draw their picture from the style sheet. */
export const BLANK_GIF = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

export function reactionDef(code: string): ReactionDef | undefined {
  return REACTIONS.find((r) => r.code === code);
}

export function isReaction(code: unknown): code is Reaction {
  return typeof code === 'string' && reactionDef(code) !== undefined;
}

const OFFERED: Record<AgeBand, number> = { LITTLE: 4, KID: 5, TEEN: 6, SENIOR: 6 };

/** The reactions the band's dock offers: the first N of the list. */
export function reactionsFor(band: AgeBand | undefined): readonly ReactionDef[] {
  return REACTIONS.slice(0, OFFERED[band ?? 'KID']);
}

export interface Flight {
  readonly key: string;
  readonly from: string;
  readonly reaction: Reaction;
  readonly startedAt: number;
  /** Start x, rise and sway in px. */
  readonly x: number;
  readonly rise: number;
  readonly sway: number;
}

/** Where a flight goes, for r uniform in [0, 1). */
export function flightPath(r: number, width: number, height: number): { x: number; rise: number; sway: number } {
  return { x: width * (0.35 + r * 0.3), rise: height * (0.48 + r * 0.04), sway: 6 + r * 8 };
}

/** The list with `f` added, at most `RX_FLOAT_MAX` long, the oldest dropped first. */
export function addFlight(list: readonly Flight[], f: Flight): Flight[] {
  const next = [...list, f];
  return next.length > RX_FLOAT_MAX ? next.slice(next.length - RX_FLOAT_MAX) : next;
}

/** A uniform number in [0, 1) from the platform's cryptographic source. */
export function cryptoUnit(): number {
  const a = new Uint32Array(1);
  crypto.getRandomValues(a);
  return a[0]! / 2 ** 32;
}

/** The stamps that changed since `before`: each is one flight. */
export function newStamps(before: Record<string, string | number>, now: Record<string, string | number>): string[] {
  return Object.keys(now).filter((id) => now[id] !== before[id]);
}
