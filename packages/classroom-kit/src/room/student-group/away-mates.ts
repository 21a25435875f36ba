// Which teammates have left: a member missing from the group's media room for
// 15 s while this device is live counts as gone. While this device is offline
// or retrying nothing is concluded (its own view of the room is not to be trusted).

import { useEffect, useMemo, useRef, useState } from 'react';
import { realTimers, type Timers } from '../../logic/reconnect';
import { MATE_AWAY_MS } from '../groups/constants';

export interface AwayStep {
  /** Since when each missing member has been missing (ms). */
  since: Map<string, number>;
  gone: Set<string>;
  /** When the next member would reach the limit; null when nobody is missing. */
  nextAt: number | null;
}

export function awayStepOf(prev: ReadonlyMap<string, number>, members: readonly string[], present: ReadonlySet<string>, live: boolean, now: number): AwayStep {
  const since = new Map<string, number>();
  const gone = new Set<string>();
  let nextAt: number | null = null;
  if (!live) return { since, gone, nextAt };
  for (const id of members) {
    if (present.has(id)) continue;
    const at = prev.get(id) ?? now;
    since.set(id, at);
    if (now - at >= MATE_AWAY_MS) gone.add(id);
    else nextAt = Math.min(nextAt ?? Infinity, at + MATE_AWAY_MS);
  }
  return { since, gone, nextAt };
}

/** `present`: the viewer and every remote participant's identity. */
export function useAwayMates(memberIds: readonly string[], presentIds: readonly string[], live: boolean, clock: { timers: Timers; now(): number } = REAL): ReadonlySet<string> {
  const since = useRef<Map<string, number>>(new Map());
  const [gone, setGone] = useState<ReadonlySet<string>>(NONE);
  const [tick, setTick] = useState(0);
  const membersKey = memberIds.join('\n');
  const presentKey = [...presentIds].sort().join('\n');
  const present = useMemo(() => new Set(presentIds), [presentKey]); // eslint-disable-line react-hooks/exhaustive-deps
  const members = useMemo(() => memberIds, [membersKey]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    const step = awayStepOf(since.current, members, present, live, clock.now());
    since.current = step.since;
    setGone((g) => (sameSet(g, step.gone) ? g : step.gone));
    if (step.nextAt === null) return;
    const h = clock.timers.setTimeout(() => setTick((n) => n + 1), Math.max(0, step.nextAt - clock.now()));
    return () => clock.timers.clearTimeout(h);
  }, [members, present, live, tick, clock]);
  return gone;
}

const NONE: ReadonlySet<string> = new Set();
const REAL = { timers: realTimers, now: () => performance.now() };

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const x of a) if (!b.has(x)) return false;
  return true;
}
