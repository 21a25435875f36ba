// The short "you are in / reconnected" band: which cues show and what the
// band says, fixed once per cue.

import { CUE_DEDUPE_MS } from './constants';
import { mss, playbackPos } from './clock';
import type { JoinCue } from './types';

/** A "reconnected" cue within 5 s of the previous shown one is dropped. */
export function acceptCue(lastReconnectedAt: number | null, cue: JoinCue, nowMs: number): boolean {
  return !(cue.kind === 'reconnected' && lastReconnectedAt !== null && nowMs - lastReconnectedAt < CUE_DEDUPE_MS);
}

/** The stage's media: undefined while its source is not known yet; null without a playing tab. */
export type StageMediaPos = { playing: boolean; posS: number } | null | undefined;

export function joinCueText(kind: JoinCue['kind'], media: StageMediaPos, timerLeftS: number | null): { key: string; t?: string } {
  if (media && media.playing) return { key: kind === 'joined' ? 'mediaLateIn' : 'mediaReconnectedAt', t: playbackPos(media.posS) };
  if (kind === 'joined' && timerLeftS !== null && timerLeftS > 0) return { key: 'actKidLateTimer', t: mss(timerLeftS) };
  return { key: kind === 'joined' ? 'actKidJoined' : 'actKidReconnected' };
}
