// The student's room screen for one live lesson: a thin frame that picks
// the screen (group room, board screens or stage), derives the room's flags,
// the view, the band, the veil and the toast, and hands each part its slice.
// The rules live in `student-room/`; the later room features fill slots.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { ConfirmDialog } from '../components/RoomPanels';
import { levelAttr, type UiLevel } from '../board/screens/levels';
import { RoomLanguageScope } from '../i18n/language';
import { useQualityFallback } from '../livekit/useStage';
import { focusToastOf } from '../logic/focus';
import { roomSignalOf } from '../logic/room-signal';
import { clock } from '../logic/time';
import { teacherCall } from '../logic/teacher-call';
import { clipPerson } from '../logic/clip-text';
import { givenName as calledBy } from '../logic/names';
import type { ActiveBoard, RoomToast, StudentRoomProps } from '../room/props';
import { bandOf } from './student-room/band';
import { BoardScreens } from './student-room/BoardScreens';
import { roomFlagsOf } from './student-room/flags';
import { leaveAsk, leaveDialogOf } from './student-room/leave';
import { ToastLine, Veil } from './student-room/parts';
import { RoomMediaPart, useRoomMedia } from './student-room/room-media';
import { hostTextsOf, StageScreen } from './student-room/StageScreen';
import { RoomPeopleContext, type RoomPeople } from './student-room/people/context';
import { useGateHolder } from '../livekit/gate-holder';
import type { BoardViewInfo } from '../board/screens/board-props';
import { boardTabOf } from './student-room/board-tab';
import { readAloudOf, useRoomSpeech } from './student-room/read-aloud';
import { BoardPeople } from './student-room/people/BoardPeople';
import { directThreadsOf, hasTileMenu, overlayUpOf, plainShareOf, starsReaderOf } from './student-room/people/room-parts-of';
import { useRoomTexts } from './student-room/texts';
import { useRoomCommands } from './student-room/dock/use-room-commands';
import { DEFAULT_TOAST_MS, LONG_TOAST_MS, type Shown } from './student-room/toast-slot';
import { useHostStrip } from './student-room/use-host-strip';
import { RoomHandsContext, useRoomHands } from './student-room/hands/use-room-hands';
import { useToastSlot } from './student-room/use-toast-slot';
import { RoomQuizUpContext, useRoomQuiz } from './student-room/use-room-quiz';
import { useWorkTabs } from './student-room/use-work-tabs';
import { keptBoardOf, screenOf, type Presenting } from './student-room/view';
import { HsGroupPills, HsMainLayer } from '../room/student-group/HsMainLayer';
import { groupRoomOf, useGroupGain } from './student-room/group-room';
import { RoomSignalView } from '../components/RoomParts';
import { useGroupMediaFeedback, useGroupsView } from '../room/student-group/use-router-state';
import { useGroupWorkDot } from '../room/student-group/work-seen';
import { syncOf, stageSourcesOf, workControllerOf, type SyncLike } from './student-room/work-like';
import { RoomShareContext, studentShareInputOf, useStudentShare } from '../share/student';
import { savePlaceOf } from './student-room/save-pill';
import { veilPlaceOf } from './student-room/veil';
import { useStageMediaShown } from './student-room/use-stage-media';
import { StageMediaPosContext, stageMediaPosOf } from '../room/activities/stage-media-pos';
import { SyncStatusPill } from '../board/workspace/SyncStatusPill';
import { workT } from '../board/workspace/texts';
import { useWorkSync, type WorkSyncSource } from '../board/workspace/use-work-sync';
import { RoomBands } from './student-room/bands/room-bands';
import { useGroupWorkTab } from './student-room/group-work-tab';

/** Board opened or closed toasts only after this long in the room. */
export const BOARD_OPEN_SETTLE_MS = 4_000;
/** The "you are back" band hides itself after this long. */
export const REJOINED_NOTICE_MS = 15_000;

const NO_SYNC = () => () => {};
const NO_SIGNAL = { kind: 'none' } as const;
const nothing = () => null;

/** A sync's state, re-read when it tells; null without a sync. */
function useSyncState(sync: SyncLike | null) {
  return useSyncExternalStore(sync ? sync.subscribe : NO_SYNC, sync ? sync.getState : nothing);
}

/** The last call word, as the room has always greeted. */
const givenName = (full: string) => calledBy(full, false) || full;

const noImages = () => () => {};

export function StudentRoom(props: StudentRoomProps) {
  return (
    <RoomLanguageScope language={props.language}>
      <RoomRoot {...props} />
    </RoomLanguageScope>
  );
}

function RoomRoot(p: StudentRoomProps) {
  const level: UiLevel = p.board.level ?? 'G3_5';
  const { t, tier } = useRoomTexts(level);
  const gate = useGateHolder();
  const setGate = gate.set;
  const room = useRoomMedia(p, gate.receive);
  const flags = roomFlagsOf(room.state, p.reconnecting, p.focus);
  const rawSlot = useToastSlot();
  // Where a toast lands decides whether it is read aloud: set each render, read when it comes.
  const boardSide = useRef(false);
  const readAloudOn = useRef(true);
  const speech = useRoomSpeech(p.language);
  const sayRef = useRef(speech.say);
  sayRef.current = speech.say;
  const pushAt = useCallback(
    (spec: RoomToast, fromBoard: boolean) => {
      const r = readAloudOf(spec, { level, boardSide: fromBoard || boardSide.current, readAloud: readAloudOn.current });
      if (r.sayNow) sayRef.current(r.spec.text as string);
      rawSlot.push(r.spec);
    },
    [level, rawSlot.push],
  );
  const push = useCallback((spec: RoomToast) => pushAt(spec, false), [pushAt]);
  const slot = { ...rawSlot, push };
  const classSync = syncOf(p.board.classSync ?? null);
  const work = workControllerOf(p.workspace.controller);
  const workSync = work?.sync ?? null;
  const workState = useSyncState(workSync);
  const classState = useSyncState(classSync);
  const lead = clipPerson(p.teacher ? teacherCall(p.language, { givenName: givenName(p.teacher.fullName), gender: p.teacher.gender }) : p.header.teacherName);

  // Who presents: the quiz's aggregate, a group, or another student's work shown.
  const groupRouter = p.groups.router ?? null;
  const groupsView = useGroupsView(groupRouter);
  useGroupMediaFeedback(groupRouter, room.state);
  const groupPresenting = groupRouter ? groupsView.presenting : p.groups.presenting;
  // The group pills join the app's pills in the status cluster.
  const appPills = p.slots?.pills;
  const slots = useMemo(
    () => (groupRouter ? { ...p.slots, pills: () => <>{appPills?.()}<HsGroupPills router={groupRouter} /></> } : p.slots),
    [groupRouter, p.slots, appPills],
  );
  const showAgg = p.activities.showAgg === true;
  const otherShowcase = !!classState?.showcase && classState.showcase.ownerUid !== p.viewer.id;
  const presenting = useMemo<Presenting>(
    () => ({ showAgg, group: groupPresenting ? { name: groupPresenting.name ?? null } : null, otherShowcase }),
    [showAgg, groupPresenting, otherShowcase],
  );

  const tabs = useWorkTabs({
    viewerId: p.viewer.id,
    boardShown: !!p.board.active,
    classSync,
    workSync: workState,
    flaky: flags.flaky,
    focusLocked: flags.locked,
    presenting,
    work,
    hasWorkspace: !!work,
    canOpenShowcase: p.board.showcase != null,
    sources: stageSourcesOf(p.board.sources),
    toast: push,
    lockToast: (l) => push({ text: t(l.key, l.key === 'wsTabMineGroupPresenting' ? { group: l.group } : undefined), icon: 'ph-lock', kind: 'info' }),
    assignedText: () => t('wsAssignedToastP'),
  });
  const groupPhase = groupRouter ? groupsView.phase : typeof p.groups.phase === 'string' ? p.groups.phase : null;
  const screen = screenOf(tabs.view, { groupPhase, boardActive: !!p.board.active });
  boardSide.current = screen === 'boards';
  readAloudOn.current = (tabs.view === 'workspace' ? workState : classState)?.options?.readAloud ?? true;

  // The school hears the view shown; a work sync gone offline asks the controller to look.
  const { onViewChange, onSyncLost } = p.workspace;
  useEffect(() => onViewChange(tabs.view), [tabs.view, onViewChange]);
  const workOffline = workState?.status === 'offline';
  useEffect(() => {
    if (workOffline) onSyncLost();
  }, [workOffline, onSyncLost]);

  // The page speaks the subject's language while the room is open.
  useEffect(() => {
    const el = document.documentElement;
    const before = el.lang;
    el.lang = p.language === 'EN' ? 'en' : 'vi';
    return () => void (el.lang = before);
  }, [p.language]);

  const fallback = useRoomToasts(p, room, slot, t, tier, lead);
  const hands = useRoomHands({ p, room, texts: { t, tier }, level, lead, atBoard: !!p.viewer.id && classState?.perm?.stage === p.viewer.id, focusLocked: flags.locked, toast: push });

  const host = useHostStrip(p.host);
  const rejoinedAt = useRejoinBand(p.rejoinedLeftAt);
  const boardsView = screen === 'boards' ? (tabs.view === 'workspace' ? 'workspace' : 'board') : 'stage';
  const subImages = useMemo(() => work?.subscribeImages?.bind(work) ?? noImages, [work]);
  const imagesPending = useSyncExternalStore(subImages, () => !!work?.imagesUploading?.());
  const save = useWorkSync(workSync as WorkSyncSource | null, { reachable: p.workspace.reachable, inWork: boardsView === 'workspace', imagesPending });
  const savePlace = savePlaceOf(boardsView, save);
  const mediaTab = useStageMediaShown(p.board.sources, p.board.active);
  const activityOverlayUp = overlayUpOf(p.activities);
  const veilPlace = veilPlaceOf({
    veil: flags.veil,
    screen,
    view: tabs.view,
    mediaTab,
    showcased: !!classState?.showcase || !!groupPresenting,
    // The quiz layer draws its own veil: only the activities' overlay counts here.
    overlayUp: activityOverlayUp,
  });
  const veilWords = t(p.ageBand === 'LITTLE' ? 'offlineVeilLittle' : 'offlineVeil');
  const veilText = veilPlace === 'stage' ? veilWords : null;
  const bandScreen = screen === 'boards' ? tabs.view : 'stage';
  const band = bandOf({
    screen: bandScreen === 'stage' ? 'stage' : bandScreen,
    failed: flags.failed,
    flaky: flags.flaky,
    veilUp: veilText !== null,
    ageBand: p.ageBand,
    rejoinedAt,
    host: host.banner,
    savePill: savePlace.pill,
    workBanner: savePlace.banner,
  });
  const bandKey = band ? JSON.stringify(band) : '';
  const stableBand = useMemo(() => band, [bandKey]); // eslint-disable-line react-hooks/exhaustive-deps
  const signal = flags.failed ? 'none' : (room.local?.quality ?? null);
  // A group card or sheet over the main room: a finished quiz steps aside for it.
  const [groupOverlay, setGroupOverlay] = useState(false);
  const quiz = useRoomQuiz(p, {
    flaky: flags.flaky, t, push, shown: slot.shown, expire: (id) => slot.send({ kind: 'expire', id }),
    veilText: flags.veil ? veilWords : null, groupPresenting: !!groupPresenting,
    stageSeq: classState?.stage ? classState.stage.seq : p.board.active ? null : 0, scopeBoard: p.board.classSync ? null : (p.board.active?.sync ?? null), covered: otherShowcase || groupOverlay,
  });

  // Leaving: the dialog only outside the focus lock; under it, the hint.
  const [asking, setAsking] = useState(false);
  const focusRef = useRef(p.focus);
  focusRef.current = p.focus;
  const onLeave = useCallback(() => {
    if (leaveAsk(focusRef.current) === 'dialog') setAsking(true);
    else push({ text: t('focusLeaveBlocked'), icon: 'ph-lock', kind: 'info', long: true });
  }, [push, t]);
  useEffect(() => {
    if (flags.locked) setAsking(false);
  }, [flags.locked]);
  const commands = useRoomCommands({
    p,
    room,
    flags,
    screen,
    view: screen === 'boards' ? tabs.view : 'stage',
    hasBoard: !!p.board.active,
    hasWork: !!work,
    workLocked: !!tabs.lock,
    pick: tabs.pick,
    level,
    t,
    tier,
    onLeave,
    micCommand: { state: hands.micState, quiet: hands.quietLock, allowedTip: hands.allowedTip ? tier('micAllowedToast', { who: lead || t('teacherGeneric') }) : null },
  });
  const leaveT = screen === 'boards' ? tier : t;
  const dialog = leaveDialogOf(work ? { hasContent: !!work.hasContent?.(), pendingOps: workState?.pending ?? 0, imagesUploading: !!work.imagesUploading?.() } : null);
  const onGo = async () => {
    if (leaveAsk(focusRef.current) !== 'dialog') return;
    await p.onLeave();
  };

  const stageSources = p.board.sources;
  const stageMediaPos = useCallback(() => stageMediaPosOf(stageSources), [stageSources]);
  const teacherTile = room.remotes.find((r) => r.identity === p.teacher?.id) ?? null;
  const stageShown = screen === 'stage';
  const ownQuality = room.local?.quality ?? null;
  const stageNet = useMemo(
    () => roomSignalOf({ failed: flags.failed, flaky: flags.flaky, loading: flags.loading, level: fallback.level, quality: ownQuality }),
    [flags.failed, flags.flaky, flags.loading, fallback.level, ownQuality],
  );
  const workOfflineShown = savePlace.banner;
  const boardNet = useMemo(
    () => roomSignalOf({ failed: flags.failed, flaky: flags.flaky, loading: flags.loading, level: fallback.level, quality: ownQuality, workOffline: workOfflineShown }),
    [flags.failed, flags.flaky, flags.loading, fallback.level, ownQuality, workOfflineShown],
  );
  const peopleHost = hostTextsOf(host.kind, t, lead);
  // Tiles show each reaction for its time, the student's own at once.
  const feedActive = hands.feed.active;
  const tileReactions = useMemo(() => Object.fromEntries(feedActive), [feedActive]);
  const onBoardId = classState?.perm?.stage ?? null;
  // Read by what they hold: the records themselves are rebuilt on every render of the app.
  const starsFn = (p.activities as { starsOf?: unknown }).starsOf;
  const plainShare = (p.share as { plain?: unknown }).plain;
  // A quiz over the board hides the floating frame as an activity overlay does.
  const overlayUp = activityOverlayUp || !!quiz.up;
  const share = useStudentShare({
    share: studentShareInputOf(p.share),
    room: room.lk,
    viewerId: p.viewer.id,
    sync: classSync,
    toast: (n) => push({ text: t(n.key, n.vars), icon: n.tone === 'warn' ? 'ph-warning' : 'ph-info', kind: n.tone, long: true }),
    staff: { teacher: p.teacher, assistant: p.assistant, language: p.language },
    t,
  });
  const sharePlain = share.plainView;
  const peopleParts = useMemo(
    () => ({ dm: directThreadsOf(p.chat), starsOf: starsReaderOf(p.activities), share: sharePlain ?? plainShareOf(p.share), overlayUp }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [p.chat, starsFn, plainShare, sharePlain, overlayUp],
  );
  const people = useMemo<RoomPeople>(
    () => ({
      p: { ...p, reactions: tileReactions }, room, loading: flags.loading, connecting: flags.connecting, flaky: flags.flaky, focusLocked: flags.locked, micLocked: p.mic.myMic === 'LOCKED', level: fallback.level, host: host.kind, hostText: peopleHost, t, shown: stageShown, setGate,
      screen: screen === 'group' ? 'group' : screen === 'boards' ? 'boards' : 'stage', boardView: tabs.view === 'workspace' ? 'workspace' : 'board', onBoardId, tileMenu: hasTileMenu(p.ageBand), workOffline: workOfflineShown, ...peopleParts,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [p.language, p.viewer, p.teacher, p.assistant, p.hands, tileReactions, p.spotlight, p.peerCamsAllowed, p.ageBand, room, flags.loading, flags.connecting, flags.flaky, flags.locked, p.mic.myMic, fallback.level, host.kind, peopleHost.lost, peopleHost.sub, t, stageShown, setGate, screen, tabs.view, onBoardId, workOfflineShown, peopleParts],
  );
  const mineLock = tabs.lock ? t(tabs.lock.key, tabs.lock.key === 'wsTabMineGroupPresenting' ? { group: tabs.lock.group } : undefined) : null;
  // The teacher's board stays drawn while only hidden: back on the stage, its canvas keeps its size.
  const keptBoard = useKeptBoard(p.board.active, p.board.classSync);
  const boardsMounted = !!keptBoard || !!work;
  const leaveLabel = screen === 'boards' ? tier('leave') : t('leave');
  const toastRoom = useCallback((x: RoomToast) => pushAt(x, true), [pushAt]);
  // Picking a tab other than the teacher's board counts as looking at the ended group's work.
  const groupWork = useGroupWorkDot(groupRouter);
  const seeGroupWork = groupWork.see;
  const tabsPick = tabs.pick;
  const pick = useCallback((v: Parameters<typeof tabsPick>[0]) => {
    if (v !== 'board') seeGroupWork();
    tabsPick(v);
  }, [tabsPick, seeGroupWork]);
  // The "group work" tab: the own group presenting, or its ended board to look back at.
  const showBoard = useCallback(() => tabsPick('board'), [tabsPick]);
  const groupWorkTab = useGroupWorkTab({
    p,
    my: groupsView.my,
    presenting: groupsView.presenting,
    teacherBoardOpen: !!p.board.active,
    showBoard,
    t,
    skeleton: <div className="room-loading" role="status" aria-busy="true">{t('wsLoading')}</div>,
  });
  const selectGroupTab = groupWorkTab.tab.select;
  const onGroupTab = useCallback((on: boolean) => {
    if (on) seeGroupWork();
    selectGroupTab(on);
  }, [selectGroupTab, seeGroupWork]);
  // Another group's work on the class's stage: the teacher's board says whose.
  const otherGroup = groupsView.presenting && groupsView.presenting.groupId !== groupsView.myGroupId ? groupsView.presenting : null;
  const boardCorner = otherGroup ? (otherGroup.name ? t('grpHsShownBoard', { group: otherGroup.name }) : t('grpHsShownBoardAny')) : null;
  const workDotText = groupWork.dot
    ? t('hsGroupWorkDot', { group: groupWork.dot.group, state: groupWork.dot.submittedAt ? t('grpHsSubmittedAt', { at: clock(Date.parse(groupWork.dot.submittedAt)) }) : t('grpHsNotSubmitted') })
    : null;
  const [boardInfo, setBoardInfo] = useState<BoardViewInfo | null>(null);
  const tabInfo = boardTabOf(p.board.active ? boardInfo : null, level);
  const boardTabKey = `${tabInfo.count}|${tabInfo.following ? tier('bFollowing') : ''}|${tabInfo.source ?? ''}`;
  const boardTab = useMemo(() => ({ count: tabInfo.count, following: tabInfo.following ? tier('bFollowing') : null, source: tabInfo.source }), [boardTabKey]); // eslint-disable-line react-hooks/exhaustive-deps
  // The board screens draw their people part only with the stage's; the same element keeps their memo.
  const hasPeople = !!p.slots?.people;
  const boardPeople = useMemo(() => (hasPeople ? <BoardPeople /> : null), [hasPeople]);

  // The group room draws into its section with the group controller of the layer.
  const [groupHost, setGroupHost] = useState<HTMLElement | null>(null);
  const [following, setFollowing] = useState(false);
  const groupRoom = screen === 'group' && groupHost ? groupRoomOf({ p, host: groupHost, flags, room, dock: commands.dock, signal: <RoomSignalView signal={boardNet} t={t} />, pills: p.slots?.pills?.(), onLeave, toast: push, onFollowing: setFollowing,
    overlays: <RoomQuizUpContext.Provider value={quiz.up}>{p.slots?.overlay?.({ groupRoom: true })}</RoomQuizUpContext.Provider> }) : null;
  const groupGain = useGroupGain(groupRouter, screen === 'group', following);

  return (
    <RoomHandsContext.Provider value={hands}>
    <RoomShareContext.Provider value={share}>
    <div
      className="sroom"
      data-room-screen={screen}
      data-view={tabs.view}
      data-level={levelAttr(level)}
      data-age-band={p.ageBand ?? undefined}
      data-focus-lock={flags.locked ? '' : undefined}
      data-quiz-up={quiz.up ? '' : undefined}
      data-quiz-keypad={quiz.ctl.keypadUp ? '' : undefined}
      data-flags={Object.entries(flags)
        .filter(([, v]) => v)
        .map(([k]) => k)
        .join(' ')}
    >
      <RoomBands>
      {screen === 'group' ? (
        <section className="room-screen room-group" data-screen="S46">
          {groupRouter ? (
            <div ref={setGroupHost} className="room-group-host" />
          ) : (
            <div className="room-loading" role="status" aria-busy="true">
              {t('wsLoading')}
            </div>
          )}
        </section>
      ) : null}
      <RoomPeopleContext.Provider value={people}>
      <StageScreen
        hidden={screen !== 'stage'}
        subjectName={p.header.subjectName}
        className={p.header.className}
        teacherName={clipPerson(p.header.teacherName)}
        times={`${clock(Date.parse(p.header.startsAt))}–${clock(Date.parse(p.header.endsAt))}`}
        focus={p.focus}
        t={t}
        tier={tier}
        band={screen === 'stage' ? stableBand : null}
        who={lead}
        veilText={veilText}
        teacher={teacherTile}
        host={host.kind}
        signal={signal}
        net={stageNet}
        slots={slots}
        watermark={p.watermark}
        mediaLoading={flags.loading}
        leaveLabel={t('leave')}
        onLeave={onLeave}
        dock={commands.dock}
      />
      {boardsMounted ? (
        <BoardScreens
          hidden={screen !== 'boards'}
          view={tabs.view === 'workspace' ? 'workspace' : 'board'}
          subjectName={p.header.subjectName}
          className={p.header.className}
          focus={p.focus}
          t={t}
          tier={tier}
          band={screen === 'boards' ? stableBand : null}
          who={lead}
          active={p.board.active}
          kept={keptBoard}
          hasWorkspace={!!work}
          controller={p.workspace.controller}
          boardDot={tabs.tab.boardDot}
          following={classState?.viewLocked ? tier('bFollowing') : null}
          mineLock={mineLock}
          boardTab={boardTab}
          onViewInfo={setBoardInfo}
          onPick={pick}
          workDot={workDotText}
          boardCorner={boardCorner}
          signal={signal}
          slots={slots}
          toast={toastRoom}
          leaveLabel={leaveLabel}
          onLeave={onLeave}
          dock={commands.dock}
          net={savePlace.signal ? boardNet : NO_SIGNAL}
          savePill={savePlace.pill ? <SyncStatusPill pill={savePlace.pill} pages={workState?.pending || null} t={workT(p.language)} onRetry={workSync?.retryNow ? () => workSync.retryNow?.() : undefined} /> : null}
          side={boardPeople}
          groupTab={groupWorkTab.tab.groupTab}
          groupSelected={groupWorkTab.tab.selected}
          onGroupTab={onGroupTab}
          groupBoard={groupWorkTab.board}
          workBanner={save.banner}
          boardVeil={veilPlace === 'board' ? <Veil text={veilWords} place="board" /> : null}
        />
      ) : null}
      </RoomPeopleContext.Provider>
      {share.head}
      {share.stoppedVeil}
      {groupRouter ? <HsMainLayer router={groupRouter} groups={p.groups} viewerId={p.viewer.id} toast={push} hidden={screen === 'group'} groupRoom={groupRoom} onOverlay={setGroupOverlay} /> : null}
      {/* In the group room the overlays are drawn inside its frame. */}
      {screen === 'group' ? null : (
        <RoomPeopleContext.Provider value={people}>
          <StageMediaPosContext.Provider value={stageMediaPos}>
            <RoomQuizUpContext.Provider value={quiz.up}>{p.slots?.overlay?.({ groupRoom: false })}</RoomQuizUpContext.Provider>
          </StageMediaPosContext.Provider>
        </RoomPeopleContext.Provider>
      )}
      {quiz.layer}
      {veilPlace === 'overlay' ? <Veil text={veilWords} place="overlay" /> : null}
      {commands.palette}
      {commands.sheet}
      <RoomToastLine shown={slot.shown} p={p} t={t} />
      <RoomMediaPart view={room} language={p.language} gain={groupGain} />
      {asking ? (
        <ConfirmDialog
          icon="ph-sign-out"
          title={leaveT(dialog.title)}
          text={dialog.work ? `${leaveT(dialog.text)} ${leaveT(dialog.work)}` : leaveT(dialog.text)}
          goLabel={leaveLabel}
          busyLabel={leaveT(dialog.busy)}
          safeLabel={leaveT(dialog.safe)}
          danger
          student
          onGo={onGo}
          onSafe={() => setAsking(false)}
        />
      ) : null}
      </RoomBands>
    </div>
    </RoomShareContext.Provider>
    </RoomHandsContext.Provider>
  );
}

/** The teacher's board to keep drawn (see `keptBoardOf`), the same record until it changes. */
function useKeptBoard(active: ActiveBoard | null, classSync: unknown): ActiveBoard | null {
  const kept = useRef<ActiveBoard | null>(null);
  kept.current = keptBoardOf(kept.current, active, classSync);
  return kept.current;
}

/** The leave time of the "you are back" band while it shows (15 s), else null. */
function useRejoinBand(leftAt: string | null): string | null {
  const [gone, setGone] = useState(false);
  useEffect(() => {
    setGone(false);
    if (!leftAt) return;
    const id = setTimeout(() => setGone(true), REJOINED_NOTICE_MS);
    return () => clearTimeout(id);
  }, [leftAt]);
  return leftAt && !gone ? clock(Date.parse(leftAt)) : null;
}

type Slot = ReturnType<typeof useToastSlot>;
type Room = ReturnType<typeof useRoomMedia>;
type T = ReturnType<typeof useRoomTexts>['t'];

/** The toast sources the room owns. */
function useRoomToasts(p: StudentRoomProps, room: Room, slot: Slot, t: T, tier: (k: string, o?: Record<string, unknown>) => string, lead: string) {
  const { push, send } = slot;
  const connected = room.state === 'connected';
  useEffect(() => {
    if (connected) send({ kind: 'connected' });
  }, [connected, send]);
  const joinBand = p.activities.joinBand === 'joined';
  useEffect(() => send({ kind: 'joinBand', joined: joinBand }), [joinBand, send]);
  const wantsWatermark = !!p.watermark && !p.watermarkSeen;
  useEffect(() => {
    if (wantsWatermark) send({ kind: 'watermark' });
  }, [wantsWatermark, send]);
  const watermarkShown = slot.shown?.source === 'watermark';
  const { onWatermarkSeen } = p;
  useEffect(() => {
    if (watermarkShown) onWatermarkSeen();
  }, [watermarkShown, onWatermarkSeen]);
  const netFail = room.netFail;
  useEffect(() => {
    if (netFail) send({ kind: 'netFail', key: netFail.key, netKind: netFail.kind });
  }, [netFail, send]);
  const fallback = useQualityFallback(connected, room.local?.quality ?? null);
  useEffect(() => {
    if (fallback.episodes > 0) send({ kind: 'weak', step: fallback.episodes });
  }, [fallback.episodes, send]);

  // Focus turned on or off.
  const focusBefore = useRef(p.focus);
  useEffect(() => {
    const which = focusToastOf(focusBefore.current, p.focus);
    focusBefore.current = p.focus;
    if (which) push({ text: t(which === 'offToast' ? 'focusOffToast' : 'focusOnToast'), icon: 'ph-lock', kind: 'info', long: true });
  }, [p.focus, push, t]);
  const noticeSeq = p.focusNotice?.seq;
  const noticeKind = p.focusNotice?.kind;
  const seenNotice = useRef(noticeSeq);
  useEffect(() => {
    if (noticeSeq === undefined || noticeSeq === seenNotice.current) return;
    seenNotice.current = noticeSeq;
    push({ text: t(noticeKind === 'pinAsk' ? 'focusPinAsk' : 'captureBlocked'), icon: 'ph-lock', kind: 'info', long: true });
  }, [noticeSeq, noticeKind, push, t]);
  const camNone = room.camProblem === 'none';
  useEffect(() => {
    if (camNone) push({ text: t('camNoneToast'), icon: 'ph-video-camera-slash', kind: 'warn' });
  }, [camNone, push, t]);

  // The board opened or closed mid-lesson (not in the first seconds in the room).
  const since = useRef(Date.now());
  const shown = !!p.board.active;
  const shownBefore = useRef(shown);
  useEffect(() => {
    const was = shownBefore.current;
    shownBefore.current = shown;
    if (shown && !was && Date.now() - since.current >= BOARD_OPEN_SETTLE_MS) push({ text: tier('bOpenedBy', { t: lead }), icon: 'ph-pencil-simple', kind: 'info' });
  }, [shown]); // eslint-disable-line react-hooks/exhaustive-deps
  const hiddenSeq = p.board.hiddenSeq;
  const seqBefore = useRef(hiddenSeq);
  useEffect(() => {
    const was = seqBefore.current;
    seqBefore.current = hiddenSeq;
    if (hiddenSeq > was && Date.now() - since.current >= BOARD_OPEN_SETTLE_MS) push({ text: tier('bHiddenBy', { t: lead }), icon: 'ph-pencil-simple', kind: 'info' });
  }, [hiddenSeq]); // eslint-disable-line react-hooks/exhaustive-deps
  return fallback;
}

function RoomToastLine({ shown, p, t }: { shown: Shown | null; p: StudentRoomProps; t: T }) {
  const speech = useRoomSpeech(p.language);
  if (!shown) return <ToastLine text={null} />;
  switch (shown.source) {
    case 'welcome':
      return <ToastLine text={t('welcome', { name: clipPerson(givenName(p.viewer.fullName)) })} icon="ph-star" pop confetti />;
    case 'watermark':
      return <ToastLine text={t('watermarkIntro')} icon="ph-info" kind="info" />;
    case 'netFail':
      return <ToastLine text={t('mediaNetErr', { what: shown.netKind === 'mic' ? 'Mic' : 'Camera' })} icon="ph-wifi-slash" kind="warn" />;
    case 'weak':
      return <ToastLine text={t('weakToast')} icon="ph-wifi-slash" kind="warn" />;
    case 'toast': {
      const s = shown.spec!;
      const text = s.text;
      const action = s.speak && speech.can && typeof text === 'string' ? { label: t('bSpeak'), onClick: () => speech.say(text) } : s.action;
      return <ToastLine text={text} icon={s.icon} kind={s.kind} pop={s.pop} action={action} />;
    }
  }
}

export { DEFAULT_TOAST_MS, LONG_TOAST_MS };
