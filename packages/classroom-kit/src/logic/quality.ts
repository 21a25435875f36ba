// The weak-network fallback: on a poor own connection first receive only the
// speaker's video, then none; come back only after a long good stretch. Own
// publishing is never touched.

import type { NetLevel } from './device-check';

export const POOR_TO_AUDIO_MS = 5_000;
export const POOR_TO_ALL_AUDIO_MS = 10_000;
export const GOOD_TO_RESTORE_MS = 10_000;

export type FallbackLevel = 0 | 1 | 2;

export interface FallbackState {
  readonly level: FallbackLevel;
  readonly poorSince: number | null;
  readonly goodSince: number | null;
  readonly levelSince: number;
  /** Rises each time the level leaves 0: one notice per weak episode. */
  readonly episodes: number;
}

export const FALLBACK_START: FallbackState = { level: 0, poorSince: null, goodSince: null, levelSince: 0, episodes: 0 };

export function nextFallback(prev: FallbackState, quality: NetLevel | null, now: number): FallbackState {
  if (quality === null) return prev;
  if (quality === 1) {
    const poorSince = prev.poorSince ?? now;
    if (prev.level === 0 && now - poorSince >= POOR_TO_AUDIO_MS) {
      return { level: 1, poorSince, goodSince: null, levelSince: now, episodes: prev.episodes + 1 };
    }
    if (prev.level === 1 && now - Math.max(poorSince, prev.levelSince) >= POOR_TO_ALL_AUDIO_MS) {
      return { level: 2, poorSince, goodSince: null, levelSince: now, episodes: prev.episodes };
    }
    if (prev.poorSince === poorSince && prev.goodSince === null) return prev;
    return { ...prev, poorSince, goodSince: null };
  }
  const goodSince = prev.goodSince ?? now;
  if (prev.level > 0 && now - goodSince >= GOOD_TO_RESTORE_MS) {
    return { level: 0, poorSince: null, goodSince, levelSince: now, episodes: prev.episodes };
  }
  if (prev.goodSince === goodSince && prev.poorSince === null) return prev;
  return { ...prev, poorSince: null, goodSince };
}

/** Whether a tile receives video at a fallback level. */
export function receivesVideo(level: FallbackLevel, isSpeaker: boolean, isLocal: boolean): boolean {
  if (isLocal) return true;
  if (level === 0) return true;
  if (level === 1) return isSpeaker;
  return false;
}
