// The tabs between the stage, the teacher's board and the student's work:
// the school's pulls (board shown or gone, called to the board, work
// assigned or showcased), the focus lock and the teacher presenting, the
// student's own picks. A pull waits while a pointer is down on a board and
// runs on the next tick after it comes up, so the stroke is committed first.

import { useCallback, useEffect, useRef, useState } from 'react';
import { isLatePull, nextTab, TAB_START, type TabEvent, type TabState } from '../../logic/workspace';
import type { StudentView } from '../../room/props';
import { ASSIGNED_TOAST_MS, type ToastSpec } from './toast-slot';
import { mineLockTextOf, tabViewOf, teacherPresentingOf, workAwayOf, workOpenOf, type MineLockText, type Presenting } from './view';
import type { StageSourcesLike, SyncLike, WorkControllerLike } from './work-like';

/** An absence shorter than this is no reconnection for tab pulls. */
export const AWAY_MIN_MS = 3_000;

export interface WorkTabsInput {
  viewerId: string;
  boardShown: boolean;
  classSync: SyncLike | null;
  /** The work board's sync state, for "away". */
  workSync: { status: string; offlineSince?: number | null } | null;
  flaky: boolean;
  focusLocked: boolean;
  presenting: Presenting;
  work: WorkControllerLike | null;
  hasWorkspace: boolean;
  /** A shown piece of work can be opened. */
  canOpenShowcase: boolean;
  sources: StageSourcesLike | null;
  /** Toasts, and the lock texts (keys of the room table). */
  toast(spec: ToastSpec): void;
  lockToast(text: MineLockText): void;
  assignedText(): string;
  now?: () => number;
}

export interface WorkTabs {
  tab: TabState;
  view: StudentView;
  away: boolean;
  workOpen: boolean;
  /** Why the work tab is locked, else null. */
  lock: MineLockText | null;
  pick(view: 'board' | 'workspace'): void;
}

type Pull = TabEvent;

export function useWorkTabs(i: WorkTabsInput): WorkTabs {
  const now = i.now ?? Date.now;
  const [tab, setTab] = useState<TabState>(TAB_START);
  const tabRef = useRef(tab);
  tabRef.current = tab;
  const latest = useRef(i);
  latest.current = i;
  const held = useRef<Pull[]>([]);
  const down = useRef(false);
  const reconnectedAt = useRef<number | null>(null);
  const goneWhileAway = useRef(false);
  const [openedDuringLock, setOpenedDuringLock] = useState(false);
  const lockOpen = useRef(false);

  const apply = useCallback((e: Pull) => {
    const next = nextTab(tabRef.current, e);
    tabRef.current = next;
    setTab(next);
  }, []);
  const pull = useCallback(
    (e: Pull) => {
      if (down.current) held.current.push(e);
      else apply(e);
    },
    [apply],
  );

  // A pointer down on any board holds the pulls; they run a tick after it comes up.
  useEffect(() => {
    let tick: ReturnType<typeof setTimeout> | null = null;
    const onDown = (e: Event) => {
      if (e.target instanceof Element && e.target.closest('.board')) down.current = true;
    };
    const onUp = () => {
      if (!down.current) return;
      down.current = false;
      if (tick !== null) clearTimeout(tick);
      tick = setTimeout(() => {
        tick = null;
        if (down.current) return;
        const queued = held.current.splice(0);
        for (const e of queued) apply(e);
      }, 0);
    };
    document.addEventListener('pointerdown', onDown, true);
    document.addEventListener('pointerup', onUp, true);
    document.addEventListener('pointercancel', onUp, true);
    return () => {
      document.removeEventListener('pointerdown', onDown, true);
      document.removeEventListener('pointerup', onUp, true);
      document.removeEventListener('pointercancel', onUp, true);
      if (tick !== null) clearTimeout(tick);
    };
  }, [apply]);

  const away = workAwayOf(i.flaky, i.workSync);
  const presenting = teacherPresentingOf(i.presenting);
  const hasWork = () => !!latest.current.work?.hasContent?.();

  // Absences: a long one ending marks the time of coming back; a board hidden meanwhile goes now.
  const awaySince = useRef<number | null>(null);
  useEffect(() => {
    if (away) {
      awaySince.current ??= now();
      return;
    }
    const since = awaySince.current;
    awaySince.current = null;
    if (since !== null && now() - since >= AWAY_MIN_MS) reconnectedAt.current = now();
    if (goneWhileAway.current) {
      goneWhileAway.current = false;
      if (!latest.current.boardShown) pull({ kind: 'boardGone', hasWork: hasWork() });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [away]);

  const shownBefore = useRef(i.boardShown);
  useEffect(() => {
    if (shownBefore.current === i.boardShown) return;
    shownBefore.current = i.boardShown;
    if (i.boardShown) {
      goneWhileAway.current = false;
      pull({ kind: 'boardShown', late: isLatePull(now(), reconnectedAt.current) });
    } else if (away) goneWhileAway.current = true;
    else pull({ kind: 'boardGone', hasWork: hasWork() });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [i.boardShown]);

  // Focus locking closes the work tab, and moves a student on it to the shown board.
  useEffect(() => {
    if (!i.focusLocked) return;
    lockOpen.current = false;
    setOpenedDuringLock(false);
    if (tabRef.current.view === 'workspace' && latest.current.boardShown) pull({ kind: 'staged' });
  }, [i.focusLocked, pull]);

  // The teacher presenting: the stage follows the teacher, a student on their work goes to the board.
  useEffect(() => {
    if (!presenting) return;
    const sources = i.sources;
    sources?.setForced?.(true);
    if (tabRef.current.view === 'workspace' && latest.current.boardShown) pull({ kind: 'staged' });
    return () => sources?.setForced?.(false);
  }, [presenting, i.sources, pull]);

  const openWork = useCallback(() => {
    if (latest.current.focusLocked) {
      lockOpen.current = true;
      setOpenedDuringLock(true);
    }
  }, []);

  // Called to the board, and a showcase: watched on the class board's sync, checked at once.
  useEffect(() => {
    const sync = i.classSync;
    if (!sync) return;
    let atBoard = false;
    let showKey: string | null = null;
    const check = () => {
      const s = sync.getState();
      const me = latest.current.viewerId;
      const staged = !!me && s.perm?.stage === me;
      if (staged && !atBoard) pull({ kind: 'staged' });
      atBoard = staged;
      const sc = s.showcase;
      const own = !!sc && sc.ownerUid === me;
      const key = sc ? `${sc.workspaceId}:${own ? 'own' : 'other'}` : null;
      if (key === showKey) return;
      showKey = key;
      if (!sc) return;
      if (own) {
        openWork();
        pull({ kind: 'assigned' });
      } else if (latest.current.canOpenShowcase) pull({ kind: 'staged' });
    };
    check();
    return sync.subscribe(check);
  }, [i.classSync, pull, openWork]);

  // Work assigned: the toast always; the tab only while nobody presents.
  useEffect(() => {
    const work = i.work;
    if (!work?.onAssigned) return;
    return work.onAssigned(() => {
      const cur = latest.current;
      cur.toast({ text: cur.assignedText(), icon: 'ph-book-open', kind: 'info', ms: ASSIGNED_TOAST_MS });
      if (teacherPresentingOf(cur.presenting)) return;
      openWork();
      pull({ kind: 'assigned' });
    });
  }, [i.work, pull, openWork]);

  const workOpen = workOpenOf(i.focusLocked, openedDuringLock);
  const lock = mineLockTextOf(i.presenting, !workOpen);
  const view = tabViewOf(tab, { away, hasWorkspace: i.hasWorkspace, boardActive: i.boardShown });

  // A board found open (on entry, or its "opened" missed) is taken as the tab,
  // so a later drop of the connection keeps the student on it.
  useEffect(() => {
    if (tab.view === 'stage' && view === 'board') apply({ kind: 'pick', view: 'board' });
  }, [tab.view, view, apply]);

  // The first opening of the work in the lesson goes to the latest assignment.
  const opened = useRef(false);
  useEffect(() => {
    if (view !== 'workspace' || opened.current) return;
    opened.current = true;
    latest.current.work?.openFirstTime?.();
  }, [view]);

  const pick = useCallback(
    (v: 'board' | 'workspace') => {
      const cur = latest.current;
      const locked = mineLockTextOf(cur.presenting, !workOpenOf(cur.focusLocked, lockOpen.current));
      if (v === 'workspace' && locked) {
        cur.lockToast(locked);
        return;
      }
      apply({ kind: 'pick', view: v });
    },
    [apply],
  );

  return { tab, view, away, workOpen, lock, pick };
}
