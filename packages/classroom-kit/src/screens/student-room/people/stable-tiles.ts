// The room's participant views are rebuilt on every media event (someone
// speaks, a quality changes). Tile descriptions that read the same as
// before are kept as the very objects drawn last, so only the tiles that
// changed redraw.

import type { ParticipantView } from '../../../livekit/room-view';
import type { Spec } from './tiles';

function sameView(a: ParticipantView | undefined, b: ParticipantView | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return a.identity === b.identity && a.name === b.name && a.isLocal === b.isLocal && a.micOn === b.micOn && a.camOn === b.camOn && a.videoTrack === b.videoTrack && a.quality === b.quality && a.speaking === b.speaking;
}

function sameTile(a: Spec, b: Spec): boolean {
  return a.key === b.key && a.name === b.name && a.prefix === b.prefix && a.teacher === b.teacher && a.mine === b.mine && a.gender === b.gender && a.call === b.call && sameView(a.p, b.p);
}

/** `next` with each tile that reads as its predecessor replaced by it; the map to keep for the next call. */
export function reuseTiles(before: ReadonlyMap<string, Spec>, next: readonly Spec[]): { tiles: Spec[]; byKey: Map<string, Spec> } {
  const byKey = new Map<string, Spec>();
  const tiles = next.map((s) => {
    const was = before.get(s.key);
    const kept = was && sameTile(was, s) ? was : s;
    byKey.set(s.key, kept);
    return kept;
  });
  return { tiles, byKey };
}
