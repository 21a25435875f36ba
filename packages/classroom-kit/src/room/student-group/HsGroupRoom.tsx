// The group room: the top bar with the group's tab and pills, the notice or
// the retry band, the group board with the side column and the dock, and
// the leave menu, the hand-in dialog and the offline cover over it.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { ToolButton } from '../../components/tool-button';
import { Watermark } from '../../components/RoomFocus';
import { useRoomT } from '../../i18n/language';
import { givenName } from '../../logic/names';
import type { BoardEngine } from '../../board/engine';
import { exportPageCrop, exportPng } from '../../board/export/export';
import type { ParticipantView } from '../../livekit/room-view';
import type { GroupTier } from '../../logic/group-tier';
import { realTimers, type Timers } from '../../logic/reconnect';
import type { ShareSlot } from '../../share/model';
import type { ToastSpec } from '../../screens/student-room/toast-slot';
import { FollowAudio, FollowView, useGroupShareFollow } from '../group-follow/use-group-share-follow';
import type { ShareViewGrant } from '../main-share-view/main-share-view';
import { GROUP_ROOM_PHASES } from '../router/phase';
import type { GroupRouter } from '../router/router';
import { useRemain } from '../parts/use-remain';
import { startPageIdOf } from '../board/group-board-rules';
import { groupBoardLookOf } from '../board/group-look-of';
import type { GroupBoardLook } from '../../board/screens/group-look';
import { useStartPage } from '../board/use-start-page';
import { useAwayMates } from './away-mates';
import { groupNoticeOf } from './group-room-rules';
import { HsGroupTab } from './HsGroupTab';
import { HsLeaveMenu } from './HsLeaveMenu';
import { HsCastPins, HsMates } from './HsMates';
import { HsChatBox } from './HsChatBox';
import { chatPanelOf } from '../../chat/hooks';
import type { DockMessage } from '../../screens/student-room/dock/StudentDock';
import type { ChatStore } from '../../chat/store';
import { HsRefPane, REF_PAGE_LONG_SIDE, type HsRefView } from './HsRefPane';
import { HsRoomPills } from './HsRoomPills';
import { HsSubmitDialog, SHOT_WAIT_MS } from './HsSubmitDialog';
import { HsTaskCard } from './HsTaskCard';
import type { HsGroupCtl } from './use-hs-group';
import { useRouterState } from './use-router-state';
import './group-room.css';

/** What the board builder is given: the column beside the board, the dock below, a cover over it. */
export interface GroupStage {
  /** Null while the group has no board yet: the builder shows its skeleton. */
  boardId: string | null;
  groupName: string;
  side: ReactNode;
  dock: ReactNode;
  cover: ReactNode;
  /** What stands in the board's place until it is open. */
  skeleton: ReactNode;
  /** The group has ended: the board only looks. */
  readOnly: boolean;
  /** The group's board is the class's stage: pages turn for everyone, the laser points, nothing is edited. */
  presenting?: boolean;
  /** How the board screen shows the group's board. */
  look?: GroupBoardLook;
  onEngine(engine: BoardEngine | null): void;
}

export interface HsGroupRoomProps {
  ctl: HsGroupCtl;
  router: GroupRouter;
  viewerId: string;
  title: string;
  language: string;
  tier: GroupTier;
  assistantId: string | null;
  offline: boolean;
  media: { flaky: boolean; failed: boolean; local: ParticipantView | null; remotes: readonly ParticipantView[] };
  /** Builds the group board inside the stage; absent: the board's skeleton. */
  board?: (stage: GroupStage) => ReactNode;
  /** The dock's media controls; the group room adds its help and leave tools. */
  dock(tools: { help: ReactNode; leave: ReactNode; micLocked: boolean; message: DockMessage | null }): ReactNode;
  /** The microphone is on, and how to switch it off (the group's mic lock). */
  micOn: boolean;
  micOff(): void;
  signal: ReactNode;
  pills?: ReactNode;
  /** The room's leave-class confirmation (not under focus lock). */
  onLeaveClass(): void;
  /** The focus lock holds: leaving the class is refused with its toast. */
  focusLocked: boolean;
  onLeaveBlocked(): void;
  /** A teacher's share in the main room, to follow from here. */
  follow?: { slot: ShareSlot | null; shareView?: (() => Promise<ShareViewGrant>) | null; url: string | null };
  /** Told while a shared screen is followed (the room's sound goes quieter). */
  onFollowing?(on: boolean): void;
  toast(t: ToastSpec): void;
  /** The session's watermark over the stage, or null. */
  watermark?: string | null;
  /** The room's overlays drawn inside the frame (the star announcement, the activity timer). */
  overlays?: ReactNode;
  /** The group's chat store, when the app has one. */
  chat?: ChatStore | null;
  /** Monotonic ms, the router's clock. */
  now(): number;
  timers?: Timers;
}

export function HsGroupRoom(p: HsGroupRoomProps) {
  const t = useRoomT();
  const rs = useRouterState(p.router);
  const my = rs.my;
  const { router, now, ctl } = p;
  const timers = p.timers ?? realTimers;
  const remain = useRemain(useCallback(() => router.remainS(now()), [router, now]), timers);
  const back = useRemain(useCallback(() => router.returnRemainS(now()), [router, now]), timers);
  const engine = useRef<BoardEngine | null>(null);
  const [shown, setShown] = useState<BoardEngine | null>(null);
  const onEngine = useCallback((e: BoardEngine | null) => {
    engine.current = e;
    setShown(e);
  }, []);
  const { hasInk, writing } = useBoardReads(shown);
  const thumbs = usePageThumbs(shown);
  const thumbOf = useCallback((id: string) => thumbs.get(id) ?? null, [thumbs]);
  const chatOpen = useChatOpen(p.chat ?? null);
  const groupMessage = useGroupMessage(p.chat ?? null);
  useStartPage(shown, startPageIdOf(my));
  const [ref, setRef] = useState<HsRefView | null>(null);
  const drawRef = useCallback(async (pageId: string) => {
    const e = engine.current;
    return e ? exportPageCrop(e, pageId, SHOT_WAIT_MS, REF_PAGE_LONG_SIDE) : null;
  }, []);
  const shoot = useCallback(async () => {
    const e = engine.current;
    if (!e) return null;
    return exportPng(e, e.getState().viewPageId, undefined, SHOT_WAIT_MS);
  }, []);

  const group = my?.group ?? null;
  const notice = groupNoticeOf({ offline: p.offline, phase: rs.phase, mediaFlaky: p.media.flaky, mediaFailed: p.media.failed });
  const live = notice === 'host';
  const present = useMemo(() => [p.viewerId, ...p.media.remotes.map((r) => r.identity)], [p.viewerId, p.media.remotes]);
  const memberIds = useMemo(() => group?.members.map((m) => m.id) ?? [], [group]);
  const away = useAwayMates(memberIds, present, live);
  const mates = useMemo(() => {
    const all = [...(p.media.local ? [p.media.local] : []), ...p.media.remotes];
    return {
      present: new Set(present),
      speaking: new Set(all.filter((x) => x.speaking).map((x) => x.identity)),
      micOn: new Set(all.filter((x) => x.micOn).map((x) => x.identity)),
      writing: new Set(writing),
      away,
    };
  }, [p.media.local, p.media.remotes, present, away, writing]);

  useGroupMicLock(!!my?.micLocked, p.micOn, p.micOff);
  const { toast, onFollowing } = p;
  const follow = useGroupShareFollow({
    inGroupRoom: GROUP_ROOM_PHASES.has(rs.phase) && !!group,
    slot: p.follow?.slot ?? null,
    viewerId: p.viewerId,
    broadcasting: !!my?.broadcasting,
    visitors: my?.visitors ?? NO_VISITORS,
    shareView: p.follow?.shareView ?? null,
    url: p.follow?.url ?? null,
    language: p.language,
    onNotice: useCallback((n) => toast({ text: n.key === 'grpFollowShare' ? t(n.key, n.vars) : t(n.key), kind: 'info', long: true }), [toast, t]),
  });
  useEffect(() => onFollowing?.(follow.on), [follow.on, onFollowing]);

  if (!my || !group) return null;
  const little = p.tier === 'EARLY';
  const running = my.status === 'RUNNING';
  // On the class's stage the board turns pages for everyone and only the laser points, even after the group ended.
  const presenting = rs.presenting?.groupId === group.id;
  const leave = <ToolButton part="group-leave-tool" icon="ph-sign-out" label={t('grpHsLeave')} iconOnly danger student hasPopup="dialog" onClick={ctl.openLeave} />;
  const raised = my.handUp && my.visitors.length === 0;
  const help = ctl.help && running ? <ToolButton part="group-help" icon="ph-hand" label={t('handFlag')} student pressed={raised} raised={raised} onClick={() => ctl.help?.(!my.handUp)} /> : null;
  const side = (
    <aside className={`hs-side${ref || chatOpen ? ' wide' : ''}`} aria-label={t('grpHsSideAria', { group: group.name })} data-part="group-side">
      {chatOpen && p.chat && !ref ? (
        <HsChatBox store={p.chat} groupName={group.name} notes={rs.casts.map((c) => ({ id: c.id, text: c.body }))} groupEnded={!running} blocked={null} />
      ) : ref ? (
        <HsRefPane
          view={ref}
          draw={drawRef}
          onMove={(at) => setRef({ ...ref, at })}
          onWrite={(id) => engine.current?.goToPage(id)}
          onClose={() => setRef(null)}
        />
      ) : (
        <>
          <HsMates group={group} viewerId={p.viewerId} visitors={my.visitors} assistantId={p.assistantId} language={p.language} little={little} live={mates} />
          <HsTaskCard
            my={my}
            little={little}
            remainS={remain}
            hasInk={hasInk}
            taskSeq={rs.taskSeq}
            timers={timers}
            language={p.language}
            onOpen={(a) => setRef({ title: a.title ?? t('groupsAttachPage'), pageIds: a.pageIds, at: 0 })}
            thumbOf={thumbOf}
            {...(ctl.submit ? { onSubmit: ctl.openSubmit } : {})}
            {...(ctl.present ? { present: ctl.present } : {})}
          />
          {p.chat ? (
            <HsChatBox store={p.chat} groupName={group.name} notes={rs.casts.map((c) => ({ id: c.id, text: c.body }))} groupEnded={!running} blocked={null} />
          ) : (
            <HsCastPins casts={rs.casts} />
          )}
        </>
      )}
    </aside>
  );
  const dock = p.dock({ help, leave, micLocked: my.micLocked, message: groupMessage });
  const skeleton = (
    <div className="hs-board-skeleton" role="status" aria-busy="true" data-part="group-board-loading">
      {t('groupsJoiningT', { g: group.name })}
    </div>
  );
  const cover = follow.on && follow.view ? <FollowView view={follow.view} sharerName={follow.sharerName} /> : null;
  return (
    <div className="hs-room" data-part="group-room" data-phase={rs.phase} data-group={group.id}>
      <header className="hs-top">
        <span className="hs-title">{p.title}</span>
        <HsGroupTab name={group.name} remainS={remain} returnRemainS={back} />
        <div className="hs-status">
          {p.pills}
          <HsRoomPills my={my} assistantId={p.assistantId} />
          {p.signal}
        </div>
      </header>
      {notice === 'retry' ? (
        <div className="hs-retry" role="status" data-part="group-retry">
          <span className="spinner" aria-hidden="true" />
          <strong>{t('groupsJoinErrT')}</strong>
          <span>{t('groupsJoinErrText')}</span>
        </div>
      ) : null}
      <div className="hs-stage" data-part="group-stage">
        {p.board ? (
          p.board({ boardId: my.boardId, groupName: group.name, side, dock, cover, skeleton, readOnly: !running, presenting, onEngine, look: groupBoardLookOf(t, { my, presenting, readOnly: !running }) })
        ) : (
          <div className="hs-stage-row">
            {cover ?? skeleton}
            {side}
            <div className="hs-dock-row">{dock}</div>
          </div>
        )}
        <Watermark text={p.watermark} />
      </div>
      {p.overlays}
      {follow.view ? <FollowAudio audio={follow.view.audio} /> : null}
      <span className="sr-only" aria-live="polite" data-part="group-writers">
        {writing
          .filter((id) => id !== p.viewerId)
          .map((id) => t('grpHsMateCursor', { name: mateName(group.members, id) }))
          .join('. ')}
      </span>
      {ctl.leaveOpen ? (
        <HsLeaveMenu
          group={group.name}
          showReturn={ctl.state.showReturn}
          canReturn={ctl.state.canReturn}
          {...(ctl.toMain ? { onToMain: ctl.toMain } : {})}
          onLeaveClass={() => {
            ctl.closeLeave();
            if (p.focusLocked) p.onLeaveBlocked();
            else p.onLeaveClass();
          }}
          onStay={ctl.closeLeave}
        />
      ) : null}
      {ctl.submitOpen && ctl.submit && running ? <HsSubmitDialog group={group.name} shoot={shoot} submit={ctl.submit} onClose={ctl.closeSubmit} /> : null}
      {p.offline ? (
        <div className="hs-offline" role="status" data-part="group-offline">
          <p>{t('grpHsOffline', { place: group.name })}</p>
          <p>{t('grpHsOfflineKept')}</p>
        </div>
      ) : null}
    </div>
  );
}

const NO_VISITORS: readonly never[] = [];

/** A teammate's given name, else the id as the board knows it. */
function mateName(members: readonly { id: string; fullName: string }[], id: string): string {
  const m = members.find((x) => x.id === id);
  return m ? givenName(m.fullName, true) || m.fullName : id;
}

const noSub = () => () => {};
const closed = () => false;

/** The group discussion is open (it then takes the whole column). */
function useChatOpen(store: ChatStore | null): boolean {
  const panel = store ? chatPanelOf(store) : null;
  return useSyncExternalStore(panel ? panel.subscribe : noSub, panel ? () => panel.getSnapshot().open : closed);
}

const nothing = () => null;

/** The dock's message button opens the group discussion: the class chat is not the group room's. */
function useGroupMessage(store: ChatStore | null): DockMessage | null {
  const open = useChatOpen(store);
  const snap = useSyncExternalStore(store ? store.subscribe : noSub, store ? store.getSnapshot : nothing);
  return useMemo(() => (store && snap ? { unread: store.badge(), panelOpen: open, toggle: chatPanelOf(store).toggle } : null), [store, snap, open]);
}

/** Whether the board has ink and who writes on it now, re-read on every change of its engine. */
function useBoardReads(engine: BoardEngine | null): { hasInk: boolean; writing: readonly string[] } {
  const [reads, setReads] = useState<{ hasInk: boolean; writing: readonly string[] }>(NO_READS);
  useEffect(() => {
    if (!engine) return setReads(NO_READS);
    const read = () =>
      setReads((r) => {
        const hasInk = engine.hasInk();
        const writing = engine.getState().writingUids;
        return r.hasInk === hasInk && r.writing.join('\n') === writing.join('\n') ? r : { hasInk, writing };
      });
    read();
    return engine.subscribe(read);
  }, [engine]);
  return reads;
}

const NO_READS = { hasInk: false, writing: [] as readonly string[] };

const NO_THUMBS: ReadonlyMap<string, string> = new Map();

/** The board's page pictures by page id, re-read when one changes. */
function usePageThumbs(engine: BoardEngine | null): ReadonlyMap<string, string> {
  const [thumbs, setThumbs] = useState(NO_THUMBS);
  useEffect(() => {
    if (!engine) return setThumbs(NO_THUMBS);
    let key = '';
    const read = () => {
      const pages = engine.getState().pages.filter((p) => p.thumb);
      const next = pages.map((p) => `${p.id}=${p.thumb}`).join('\n');
      if (next === key) return;
      key = next;
      setThumbs(new Map(pages.map((p) => [p.id, p.thumb!])));
    };
    read();
    return engine.subscribe(read);
  }, [engine]);
  return thumbs;
}

/** Keeps the microphone off while the teacher has muted the group (the media server took the right already). */
export function useGroupMicLock(locked: boolean, micOn: boolean, turnOff: () => void): void {
  const off = useRef(turnOff);
  off.current = turnOff;
  useEffect(() => {
    if (locked && micOn) off.current();
  }, [locked, micOn]);
}
