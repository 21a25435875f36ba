// Showing a notice after the class: every focus lock is released first (the
// student gets the machine back before the screen changes), bounded so a
// hung release cannot keep the page away; then the stay is ended (join and
// ticket cleared) and, for an ended lesson, the unsendable strokes counted
// once and the board queue dropped.

import { useEffect, useRef, useState } from 'react';
import { holdBootCover } from '@moravine/classroom-kit/logic/boot-cover';
import { realTimers, settleWithin, type Timers } from '@moravine/classroom-kit/logic/reconnect';

export const FOCUS_RELEASE_MAX_MS = 3_000;

export type ShownNotice = 'ended' | 'switched' | 'lost' | 'removed';

export interface NoticeShowPorts {
  unlockAll(o: { offline: boolean }): Promise<void>;
  clearJoin(): void;
  clearTicket(): void;
  /** Whether the shared board's sync (or the group board's) had unsent operations at the end. */
  lostAtEnd(): boolean;
  /** Drops the durable queue of the last shared session board. */
  dropQueue(): void;
  timers?: Timers;
}

export interface NoticeShown {
  lostAtEnd: boolean;
}

/** Releases the focus lock (at most 3 s), then ends the stay; gives what the ended page needs. */
export async function showNotice(kind: ShownNotice, p: NoticeShowPorts): Promise<NoticeShown> {
  const release = (async () => p.unlockAll({ offline: kind === 'lost' }))();
  await settleWithin(release, FOCUS_RELEASE_MAX_MS, undefined, p.timers ?? realTimers);
  p.clearJoin();
  p.clearTicket();
  let lostAtEnd = false;
  if (kind === 'ended') {
    lostAtEnd = p.lostAtEnd();
    p.dropQueue();
  }
  return { lostAtEnd };
}

/**
 * Runs `showNotice` once per kind while the boot cover is held; answers
 * null until the page may show. A later loss of the same kind waits again
 * only after `reset` (a come-back into the class).
 */
export function useNoticeRelease(kind: ShownNotice | null, ports: () => NoticeShowPorts): NoticeShown | null {
  const [shown, setShown] = useState<{ kind: ShownNotice; value: NoticeShown } | null>(null);
  const latest = useRef(ports);
  latest.current = ports;
  useEffect(() => {
    if (!kind) return;
    let live = true;
    const release = holdBootCover(FOCUS_RELEASE_MAX_MS + 500);
    void showNotice(kind, latest.current()).then((value) => {
      release();
      if (live) setShown({ kind, value });
    });
    return () => {
      live = false;
      release();
    };
  }, [kind]);
  return shown && shown.kind === kind ? shown.value : null;
}
