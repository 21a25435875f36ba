// The lost lead teacher: whether the strip shows now, its kind, and the
// "assistant holds the class" banner's one showing per episode.

import { useEffect, useRef, useState } from 'react';
import { HOST_ONCE_MS, HOST_START, hostKindOf, hostShowsAt, observeHost, type HostKind, type HostWatch } from '../../logic/mic';
import type { StudentRoomHost } from '../../room/props';

export interface HostStrip {
  /** The strip's kind while it shows, else null. */
  kind: HostKind | null;
  /** The one-line banner of the board screens (the assistant's shows once per episode). */
  banner: HostKind | null;
}

export function useHostStrip(host: StudentRoomHost, now: () => number = Date.now): HostStrip {
  const [watch, setWatch] = useState<HostWatch>(HOST_START);
  const [, rearm] = useState(0);
  useEffect(() => setWatch((w) => observeHost(w, host.lost, now())), [host.lost]); // eslint-disable-line react-hooks/exhaustive-deps
  const at = hostShowsAt(watch);
  const shown = at !== null && now() >= at;
  // Not yet: wake up when the delay is over.
  useEffect(() => {
    if (at === null || now() >= at) return;
    const id = setTimeout(() => rearm((n) => n + 1), at - now());
    return () => clearTimeout(id);
  }, [at]); // eslint-disable-line react-hooks/exhaustive-deps
  const kind = shown ? hostKindOf(host) : null;
  // The assistant's banner: once for HOST_ONCE_MS per episode.
  const episode = watch.since;
  const onceOver = useRef<number | null>(null);
  useEffect(() => {
    if (kind !== 'assistantHolds' || episode === null || onceOver.current === episode) return;
    const id = setTimeout(() => {
      onceOver.current = episode;
      rearm((n) => n + 1);
    }, HOST_ONCE_MS);
    return () => clearTimeout(id);
  }, [kind, episode]);
  const banner = kind === 'assistantHolds' && onceOver.current === episode ? null : kind;
  return { kind, banner };
}
