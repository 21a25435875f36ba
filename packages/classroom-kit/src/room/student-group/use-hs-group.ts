// The student's group controller: invitation, choosing, rejoining, going
// back, handing in, help and presenting, and what changed between reads.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useRoomT } from '../../i18n/language';
import type { GroupTier } from '../../logic/group-tier';
import type { ToastSpec } from '../../screens/student-room/toast-slot';
import { groupReasonOf } from '../groups/errors';
import type { HsGroupActions } from '../groups/room-groups';
import { inviteRemainS, groupSinceOf } from '../groups/timing';
import type { MyGroupView } from '../groups/types';
import { hsGroupStateOf, inviteKeyOf, enteredOf, type HsGroupState } from '../hs-state';
import type { GroupRouter } from '../router/router';
import { seenSummaryOf, seenTransitionOf } from './transitions';
import { useGroupWorkDot, workSeenOf } from './work-seen';

export interface HsClosing {
  activityId: string;
  group: string;
  /** Group start (server ms), for the stars line. */
  since: number | null;
  submittedAt: string | null;
  submissionUrl: string | null;
}

export interface HsGroupCtl {
  state: HsGroupState;
  tier: GroupTier;
  entering: boolean;
  choosing: string | null;
  leaveOpen: boolean;
  submitOpen: boolean;
  workDot: { group: string; submittedAt: string | null } | null;
  seeWork(): void;
  later?: () => void;
  enter?: () => void;
  rejoin?: () => void;
  choose?: (groupId: string) => void;
  openLeave(): void;
  closeLeave(): void;
  toMain?: () => void;
  openSubmit(): void;
  closeSubmit(): void;
  submit?: (shot: Blob | null) => Promise<void>;
  help?: (on: boolean) => void;
  present?: (on: boolean) => void;
  closing: HsClosing | null;
  dismissClosing(): void;
}

export interface UseHsGroupArgs {
  router: GroupRouter;
  my: MyGroupView | null;
  tier: GroupTier;
  /** The realtime channel is lost. */
  offline: boolean;
  actions: HsGroupActions;
  toast(t: ToastSpec): void;
  /** Monotonic ms, the router's clock. */
  now(): number;
}

export function useHsGroup({ router, my, tier, offline, actions, toast, now }: UseHsGroupArgs): HsGroupCtl {
  const t = useRoomT();
  const [later, setLater] = useState<string | null>(null);
  const [entering, setEntering] = useState(false);
  const [choosing, setChoosing] = useState<string | null>(null);
  const [leaveOpen, setLeaveOpen] = useState(false);
  const [submitOpen, setSubmitOpen] = useState(false);
  const [closing, setClosing] = useState<HsClosing | null>(null);
  const work = useGroupWorkDot(router);
  const judged = useRef(new Map<string, boolean>());
  const autoTried = useRef(new Set<string>());
  const leftSelf = useRef<string | null>(null);
  const since = useRef(new Map<string, number | null>());

  // Each invitation is judged once, when first seen pending: run out already → stale.
  let stale: string | null = null;
  if (my && my.status === 'RUNNING' && my.group && !enteredOf(my) && my.inviteKind) {
    const key = inviteKeyOf(my);
    if (!judged.current.has(key)) judged.current.set(key, inviteRemainS(my.invitedAt, my.serverNow, router.elapsedMs(now())) === 0);
    if (judged.current.get(key)) stale = key;
  }
  if (my && my.status === 'RUNNING' && my.group && !since.current.has(my.activityId)) since.current.set(my.activityId, groupSinceOf(my));
  const state = useMemo(() => hsGroupStateOf(my, tier, later, stale), [my, tier, later, stale]);

  const enterBy = useCallback(
    async (key: string | null) => {
      if (!actions.onEnter) return;
      setEntering(true);
      try {
        router.applyMy(await actions.onEnter());
      } catch {
        toast({ text: t('grpHsEnterFail'), kind: 'warn' });
        if (key) setLater(key);
        void router.refresh();
      } finally {
        setEntering(false);
      }
    },
    [actions, router, toast, t],
  );
  const inviteKey = state.invite?.key ?? null;
  const enter = useCallback(() => void enterBy(inviteKey), [enterBy, inviteKey]);
  const rejoin = useCallback(() => void enterBy(null), [enterBy]);

  // EARLY enters by itself, once per invitation, never while offline.
  useEffect(() => {
    const inv = state.invite;
    if (!inv?.auto || offline || autoTried.current.has(inv.key) || !actions.onEnter) return;
    autoTried.current.add(inv.key);
    void enterBy(inv.key);
  }, [state.invite, offline, actions.onEnter, enterBy]);

  const laterCmd = useCallback(() => {
    if (!inviteKey) return;
    setLater(inviteKey);
    actions.onDecline?.().then(router.applyMy, () => void router.refresh());
  }, [inviteKey, actions, router]);

  const choose = useCallback(
    async (groupId: string) => {
      if (!actions.onChoose) return;
      setChoosing(groupId);
      try {
        router.applyMy(await actions.onChoose(groupId));
      } catch (e) {
        toast({ text: t(groupReasonOf(e) === 'GROUP_FULL' ? 'grpHsChooseFull' : 'grpHsEnterFail'), kind: 'warn' });
        void router.refresh();
      } finally {
        setChoosing(null);
      }
    },
    [actions, router, toast, t],
  );

  const toMain = useCallback(async () => {
    if (!actions.onLeaveToMain || !my) return;
    leftSelf.current = my.activityId;
    try {
      router.applyMy(await actions.onLeaveToMain());
      setLeaveOpen(false);
    } catch {
      leftSelf.current = null;
      toast({ text: t('grpHsReturnFail'), kind: 'warn' });
    }
  }, [actions, my, router, toast, t]);

  const submit = useCallback(
    async (shot: Blob | null) => {
      if (!actions.onSubmit) return;
      let assetId: string | null = null;
      if (shot && actions.uploadImage) {
        try {
          assetId = await actions.uploadImage(new File([shot], 'group-work.png', { type: 'image/png' }));
        } catch {
          assetId = null;
        }
      }
      try {
        router.applyMy(await actions.onSubmit(assetId));
        setSubmitOpen(false);
      } catch {
        toast({ text: t('grpHsSubmitFail'), kind: 'warn' });
      }
    },
    [actions, router, toast, t],
  );

  // Either way the read tells what the school has now.
  const reread = useCallback(() => void router.refresh(), [router]);
  const help = useCallback((on: boolean) => void actions.onRaiseHand?.(on).then(reread, reread), [actions, reread]);
  const present = useCallback((on: boolean) => void actions.onRequestPresent?.(on).then(reread, reread), [actions, reread]);

  // What changed since the previous read.
  const prev = useRef(seenSummaryOf(null));
  useEffect(() => {
    const next = seenSummaryOf(my);
    const tr = seenTransitionOf(prev.current, next);
    const activityId = my?.activityId ?? prev.current.activityId;
    prev.current = next;
    if (tr.movedTo !== null) toast({ text: t('grpHsBandMoved', { group: tr.movedTo }), kind: 'info' });
    if (tr.cancelled) toast({ text: t('grpHsBandCancel'), kind: 'info' });
    if (tr.workDotAgain) workSeenOf(router).set(null);
    if (tr.closeDialogs) {
      setLeaveOpen(false);
      setSubmitOpen(false);
    }
    if (tr.closing !== null && activityId && leftSelf.current !== activityId) {
      setClosing({
        activityId,
        group: tr.closing,
        since: since.current.get(activityId) ?? null,
        submittedAt: my?.submittedAt ?? null,
        submissionUrl: my?.submissionUrl ?? null,
      });
    }
    if (tr.leftInside) leftSelf.current = null;
  }, [my, toast, t, router]);


  return {
    state,
    tier,
    entering,
    choosing,
    leaveOpen,
    submitOpen,
    workDot: work.dot,
    seeWork: work.see,
    ...(actions.onDecline ? { later: laterCmd } : {}),
    ...(actions.onEnter ? { enter, rejoin } : {}),
    ...(actions.onChoose ? { choose: (id: string) => void choose(id) } : {}),
    openLeave: () => setLeaveOpen(true),
    closeLeave: () => setLeaveOpen(false),
    ...(actions.onLeaveToMain ? { toMain: () => void toMain() } : {}),
    openSubmit: () => setSubmitOpen(true),
    closeSubmit: () => setSubmitOpen(false),
    ...(actions.onSubmit ? { submit } : {}),
    ...(actions.onRaiseHand ? { help } : {}),
    ...(actions.onRequestPresent ? { present } : {}),
    closing,
    dismissClosing: useCallback(() => setClosing(null), []),
  };
}
