// The in-class controller as a hook: it connects the plain controller, the
// session board and the work board to GraphQL, the realtime channel, the
// focus controller and the stores, and builds the room screen's props.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useApolloClient, useQuery } from '@apollo/client/react';
import { useNavigate } from '@tanstack/react-router';
import { BOOT_HOLD_MAX_MS, holdBootCover } from '@moravine/classroom-kit/logic/boot-cover';
import type { UiLevel } from '@moravine/classroom-kit/board/screens/levels';
import type { MathCtxInput } from '@moravine/classroom-kit/board/math/mathedit';
import type { LeaveReason } from '@moravine/classroom-kit/livekit/useRoom';
import type { FocusView } from '@moravine/classroom-kit/logic/focus';
import type { Reaction, SpeakEvent, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import {
  BOARD_UI_LEVEL,
  CLASS_SESSION,
  ENSURE_WORKSPACE,
  LEAVE_SESSION,
  LEAVE_STAGE,
  LOWER_HAND,
  ME,
  PIN_HAND,
  RAISE_HAND,
  RAISED_HANDS,
  REPORT_CLASS_VIEW,
  REPORT_MIC_STATE,
  REPORT_SPEAK_TURN,
  SEND_REACTION,
  SESSION_ACTIVITIES,
  SESSION_BOARD,
  SHARE_VIEW_TOKEN,
  START_SCREEN_SHARE,
  STOP_SCREEN_SHARE,
  type BoardFieldsFragment,
  type ClassSessionFieldsFragment,
  type MicReportKind,
  type SpeakFailReason,
  type SpeakTurnStatus,
} from '../api';
import { boardQueue, closeWorkViewer, createBoardSync, rememberBoardSession, stageBackendFor, stopDraining, workViewer } from '../lib/collab';
import { useFrozenGenders } from '../lib/frozen-gender';
import { APP_TITLE, inShell, roomShell, setWindowTitle, shareSurfacePicker, windowTitleOf } from '../lib/shell';
import { shareBackendOf, shareEventOf, stageRefOf } from '../lib/share';
import type { ShareEvent } from '@moravine/classroom-kit/share/model';
import { storeRejoin } from './after-leave';
import { useAfterClass } from './after-leave-store';
import { reportSessionLost } from './apollo';
import { endStay, openStay } from './class-stay';
import { focus, useFocusView } from './focus';
import { useRoomFocus } from './focus-room';
import { useRejoinedAt } from './lobby/ports';
import { endsLinkSession } from './join';
import { useLobbyStore } from './lobby/store';
import { useRoomStore, type RoomJoin } from './room';
import { RoomController, type RoomEvents, type StudentView } from './room-controller';
import type { RoomRead } from './room-dispatch';
import { laterRoomHandlers } from './room-later';
import { withReaction } from './room-props';
import { hasUnsent, heldBoardOf } from './held-board';
import { heldBoardView, type HeldLook } from './held-board-view';
import { onMediaLeft } from './media-leave';
import { leaveByChoice, removedFromClass } from './room-leave';
import { onSessionEnded, onSwitched, storeNoticePorts, type EndOfBoard } from './room-notices';
import { roomPropsOf, useStableCallbacks } from './room-props';
import { probeRt, useRtOnline, useSafetyPollMs, useSessionChannel } from './rt';
import { useSessionBoardHolder } from './session-board';
import { useWatermarkSeen } from './watermark-seen';
import { useWorkspace } from './workspace';
import { roomWorkOf } from './room-work';
import { boardPhotoOptions, photosOnClose } from './room-photos';
import { useStageController } from '@moravine/classroom-kit/board/stage';
import { useLeaveOnWindowClose } from './window-close';
import { tileStarsOf } from './tile-stars';
import { usePageVisible } from '../lib/my-day-poll';
import { useStudentActivities, type StudentActivities } from '../lib/activities';
import { routeClassChat, useClassChat } from './room-chat';
import { useRoomGroups, type RoomGroups } from './room-groups';
import { useGroupChat, useInsideGroupId } from './room-group-chat';
import { useMathContext } from './room-math';
import type { ChatStore } from '@moravine/classroom-kit/chat/store';

export interface ClassRoom {
  props: StudentRoomProps;
  sessionId: string;
  /** The channel is down past its grace. */
  offline: boolean;
  focus: FocusView;
  /** Where the device was switched to, for the notice page. */
  switchedTo: string | null;
  /** The media connection is being rejoined (the room screen gets none meanwhile). */
  rejoining: boolean;
  /** The class's formula context (grade, subject family, language), once the entry is read. */
  math?: MathCtxInput;
}

const ignore = () => undefined;

/** When the channel went offline (the media room's lost mark may move back to it), or null. */
function useOfflineSince(online: boolean): number | null {
  const [since, setSince] = useState<number | null>(null);
  useEffect(() => setSince(online ? null : Date.now()), [online]);
  return since;
}


export function useClassRoom(subjectId: string, join: RoomJoin): ClassRoom {
  const client = useApolloClient();
  const navigate = useNavigate();
  const sessionId = join.session.id;
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const read = useQuery(CLASS_SESSION, { variables: { id: sessionId }, fetchPolicy: 'cache-only' }).data?.classSession ?? null;
  const session = read ?? join.session;
  const hands = useQuery(RAISED_HANDS, { variables: { sessionId }, fetchPolicy: 'cache-only' }).data?.raisedHands;
  const levels = useQuery(BOARD_UI_LEVEL, { variables: { subjectId }, fetchPolicy: 'cache-only' }).data?.roomEntry ?? null;
  const media = useRoomStore((s) => s.media);
  const view = useFocusView();
  const online = useRtOnline();
  const hidden = !usePageVisible();
  // The last board read, stamped with the live board changes heard when it went out.
  const [boardRead, setBoardRead] = useState<{ read: BoardFieldsFragment | null | undefined; stamp?: number }>({ read: undefined });
  const liveMark = useRef<() => number>(() => 0);
  const [switchedTo, setSwitchedTo] = useState<string | null>(null);
  const [mutedAt, setMutedAt] = useState<number | null>(null);
  const [speakEvent, setSpeakEvent] = useState<SpeakEvent | null>(null);
  const [shareEvent, setShareEvent] = useState<ShareEvent | null>(null);
  const [reactions, setReactions] = useState<{ of: Record<string, Reaction>; at: Record<string, number> }>({ of: {}, at: {} });
  const [watermarkSeen, markWatermarkSeen] = useWatermarkSeen(me?.id ?? null);
  // Handed over by the lobby's seat taking, for this stay's "you rejoined" band.
  const [rejoinedLeftAt] = useState(() => useRejoinedAt.getState().bySubject[subjectId] ?? null);
  useEffect(() => useRejoinedAt.getState().forget(subjectId), [subjectId]);
  const [rejoining, setRejoining] = useState(false);
  const notices = useMemo(() => storeNoticePorts(subjectId), [subjectId]);
  const leaving = useRef({ offline: false });
  const byChoice = useRef(false);
  const viewRef = useRef<StudentView>('stage');
  const speakSeq = useRef(0);
  const acts = useRef<StudentActivities | null>(null);
  const latestSession = useRef<ClassSessionFieldsFragment>(session);
  latestSession.current = session;
  const meRef = useRef(me);
  meRef.current = me;

  // One rejoin per stay; it only touches stores, so it outlives this screen.
  const [stay] = useState(() =>
    openStay(subjectId, (hooks) =>
      storeRejoin(client, subjectId, () => ({ subjectName: latestSession.current.subjectName, className: latestSession.current.className }), {
        view: () => hooks().view(),
        onJoined: () => hooks().joined(),
        beforeNotice: (kind) => hooks().beforeNotice(kind),
      }),
    ),
  );

  const sessionRead = useRoomFocus(focus, online, leaving);
  const reads = useMemo<Record<RoomRead, () => Promise<unknown>>>(
    () => ({
      session: async () => {
        const r = await client.query({ query: CLASS_SESSION, variables: { id: sessionId }, fetchPolicy: 'network-only' });
        const s = r.data?.classSession;
        if (s) sessionRead({ id: s.id, focusOn: s.focusOn, captureBlock: s.captureBlock });
      },
      board: async () => {
        const stamp = liveMark.current();
        const r = await client.query({ query: SESSION_BOARD, variables: { id: sessionId }, fetchPolicy: 'network-only' });
        setBoardRead({ read: r.data?.classSession?.board ?? null, stamp });
      },
      hands: () => client.query({ query: RAISED_HANDS, variables: { sessionId }, fetchPolicy: 'network-only' }),
      level: () => client.query({ query: BOARD_UI_LEVEL, variables: { subjectId }, fetchPolicy: 'network-only' }),
      activities: () => acts.current?.read() ?? Promise.resolve(),
    }),
    [client, sessionId, subjectId, sessionRead],
  );

  const removed = useCallback(() => {
    endStay(subjectId);
    removedFromClass({
      unlockAll: (o) => focus.unlockAll(o),
      clearTicket: () => useLobbyStore.getState().clearTicket(subjectId),
      clearJoin: () => useRoomStore.getState().clearJoin(subjectId),
      setBlock: (b) => useLobbyStore.getState().setBlock(subjectId, b),
    });
  }, [subjectId]);

  // The last shared board's sync: its unsent strokes and queue at the end of the lesson.
  const lastBoard = useRef<{ id: string; sync: Parameters<typeof hasUnsent>[0] } | null>(null);
  const [endOfBoard] = useState<EndOfBoard>(() => ({
    lostAtEnd: () => hasUnsent(lastBoard.current?.sync),
    dropQueue: () => {
      const id = lastBoard.current?.id;
      if (id) void boardQueue(id).clear().catch(ignore);
    },
  }));

  const chat = useClassChat(client, sessionId, me, session);
  const groupsRef = useRef<RoomGroups | null>(null);
  const groupChatRef = useRef<ChatStore | null>(null);
  const events: RoomEvents = {
    ...laterRoomHandlers,
    group: (m) => groupsRef.current?.onRt(m),
    refreshGroups: () => groupsRef.current?.refresh(),
    chat: (m, to) => {
      routeClassChat(chat, m, to);
      if (to !== 'class') groupChatRef.current?.onRt(m as unknown as Parameters<ChatStore['onRt']>[0]);
    },
    ended: () => onSessionEnded(notices, endOfBoard),
    switched: (label) => {
      if (label) setSwitchedTo(label);
      onSwitched(notices, label);
    },
    removed,
    sessionLost: (r) => reportSessionLost(r),
    micMuted: (at) => setMutedAt(at),
    speak: (e) => setSpeakEvent({ ...e, seq: ++speakSeq.current }),
    reaction: (from, emoji) => setReactions((r) => withReaction(r, from, emoji as Reaction)),
    admitted: ignore,
    star: (e) => acts.current?.pushStar(e),
    quickCheck: (m) => acts.current?.onQuickCheckRt(m),
    share: (m) => {
      const e = shareEventOf(m);
      if (e) setShareEvent(e);
    },
  };
  const shareBackend = useMemo(
    () =>
      shareBackendOf({
        start: () => client.mutate({ mutation: START_SCREEN_SHARE, variables: { sessionId } }).then((r) => r.data?.startScreenShare),
        stop: (shareId) => client.mutate({ mutation: STOP_SCREEN_SHARE, variables: { sessionId, shareId } }),
      }),
    [client, sessionId],
  );
  // The group room's view-only grant for a teacher's share in the main room.
  const shareView = useCallback(async () => {
    const r = await client.mutate({ mutation: SHARE_VIEW_TOKEN, variables: { sessionId } });
    const g = r.data?.shareViewToken;
    if (!g) throw new Error('no share view grant');
    return g;
  }, [client, sessionId]);
  const latestEvents = useStableCallbacks(events);
  const latestReads = useStableCallbacks(reads);

  const [controller] = useState(
    () =>
      new RoomController({
        viewerId: () => meRef.current?.id ?? '',
        reads: latestReads,
        events: latestEvents,
        reportView: (id, v) => client.mutate({ mutation: REPORT_CLASS_VIEW, variables: { sessionId: id, view: v } }),
        endsLinkSession: (reason) => endsLinkSession(meRef.current, latestSession.current.id, reason),
        // The hands answer just written to the cache; undefined before the first.
        activeTurnId: () => {
          const read = client.readQuery({ query: RAISED_HANDS, variables: { sessionId: latestSession.current.id } });
          return read ? (read.raisedHands.activeTurn?.id ?? null) : undefined;
        },
      }),
  );
  useEffect(() => () => controller.dispose(), [controller]);

  const ended = session.status === 'ENDED';
  const inRoom = !ended;
  useEffect(() => {
    controller.setState({ sessionId, joined: true, inRoom, rejoining });
  }, [controller, sessionId, inRoom, rejoining]);
  // The session read says it ended: the end may come later on the channel.
  useEffect(() => {
    if (ended) latestEvents.ended();
  }, [ended]);

  const offline = useSessionChannel(sessionId, {
    onMessage: (m) => controller.dispatch(m),
    onResync: () => controller.resync(),
    onOfflinePoll: () => controller.offlinePoll(),
  });
  const roomGroups = useRoomGroups({
    client,
    subjectId,
    sessionId,
    room: join.room,
    names: () => ({ subjectName: latestSession.current.subjectName, className: latestSession.current.className }),
    offline,
    groupsVersion: session.groupsVersion,
    grade: levels?.grade,
    gradeHint: levels?.gradeHint,
  });
  groupsRef.current = roomGroups;
  const groupChat = useGroupChat(client, sessionId, me, useInsideGroupId(roomGroups.groups.router));
  groupChatRef.current = groupChat;
  const pollMs = useSafetyPollMs(true);
  useEffect(() => controller.setSafetyPoll(hidden ? 0 : pollMs), [controller, hidden, pollMs]);

  // Entering: the microphone off once per screen, the title, focus told of the room.
  useEffect(() => {
    useRoomStore.getState().setMedia({ micOn: false });
  }, []);
  useEffect(() => {
    if (!inRoom) return;
    setWindowTitle(windowTitleOf(session.className));
    return () => setWindowTitle(APP_TITLE);
  }, [inRoom, session.className]);
  useEffect(() => {
    if (inRoom) focus.enter({ sessionId: session.id, focusOn: session.focusOn, captureBlock: session.captureBlock });
  }, [inRoom, session.id, session.focusOn, session.captureBlock]);
  useEffect(() => controller.setView(viewRef.current), [controller]);
  // The home screen reads the day again once the class is over.
  useEffect(
    () => () => {
      client.cache.evict({ fieldName: 'myDay' });
      client.cache.gc();
    },
    [client],
  );

  const { view: board, holder: boardHolder } = useSessionBoardHolder(
    { read: boardRead.read, readStamp: boardRead.stamp, inRoom, holdForLost: false },
    {
      createSync: (b) => createBoardSync(b),
      rememberBoardSession,
      sessionLost: (r) => reportSessionLost(r),
      closed: () => controller.boardClosed(),
    },
  );
  liveMark.current = () => boardHolder.liveMark();
  useEffect(() => {
    if (!inRoom || board.ready) return;
    return holdBootCover(BOOT_HOLD_MAX_MS);
  }, [inRoom, board.ready]);
  useEffect(() => {
    if (board.sync && board.board) lastBoard.current = { id: board.board.id, sync: board.sync };
  }, [board.sync, board.board]);
  // What the "lost" page needs to draw the held board.
  const heldInitial = useRef<unknown>(null);
  heldInitial.current = board.board ?? heldInitial.current;

  // The stay's hooks point at this screen while it is up.
  useEffect(() => {
    stay.hooks = {
      view: () => viewRef.current,
      joined: () => {
        leaving.current.offline = false;
        setRejoining(false);
      },
      beforeNotice: (kind) => {
        if (kind === 'ended') return notices.note({ lostAtEnd: endOfBoard.lostAtEnd, dropQueue: endOfBoard.dropQueue });
        // The "lost" page holds the class board on: drawing goes on into the queue.
        const initial = heldInitial.current;
        const sync = boardHolder.release();
        const id = lastBoard.current?.id;
        const dropQueue = () => void (id ? boardQueue(id).clear().catch(ignore) : undefined);
        const view = sync && initial ? heldBoardView({ sync, initial }, heldLook.current) : undefined;
        notices.note({ heldBoard: sync ? heldBoardOf(sync, { dropQueue, view }) : null });
      },
    };
  });
  // A come-back from the "lost" page: the board it held gives way to this screen's own.
  useEffect(() => {
    const held = useAfterClass.getState().bySubject[subjectId]?.heldBoard;
    if (held) {
      held.stop();
      notices.note({ heldBoard: null });
    }
  }, [subjectId, notices]);
  // The screen goes: a "lost" page keeps the stay (it asks with its rejoin); anything else ends it.
  useEffect(
    () => () => {
      const last = viewRef.current;
      if (useLobbyStore.getState().notices[subjectId]?.kind === 'lost') stay.hooks = { view: () => last, joined: ignore, beforeNotice: ignore };
      else endStay(subjectId);
    },
    [stay, subjectId],
  );

  const work = useWorkspace(inRoom, sessionId, {
    ensure: async () => (await client.query({ query: ENSURE_WORKSPACE, variables: { sessionId }, fetchPolicy: 'network-only' })).data?.ensureWorkspace ?? null,
    stopDraining,
    createSync: (b: BoardFieldsFragment) => createBoardSync(b),
    makeController: (sync, b) => roomWorkOf(sync, b, meRef.current?.id ?? '', client),
    disposeController: (c) => c.dispose(),
    sessionLost: (r) => reportSessionLost(r),
  });

  const leave = (id: string) => client.mutate({ mutation: LEAVE_SESSION, variables: { sessionId: id } });
  useLeaveOnWindowClose(
    inRoom ? sessionId : null,
    { locked: view.locked, state: view.focus },
    async (id) => {
      await focus.unlockAll().catch(ignore);
      return leave(id);
    },
    photosOnClose(() => heldLook.current.language),
  );

  const mutate = (p: Promise<unknown>, then?: () => void) => void p.then(then, ignore);
  const cb = useStableCallbacks({
    onMediaChange: (m: StudentRoomProps['media']) => useRoomStore.getState().setMedia(m),
    onLeft: (reason: LeaveReason, lostSince?: number) =>
      void onMediaLeft(reason, lostSince, {
        stayOver: () => !useRoomStore.getState().joins[subjectId],
        byChoice: () => byChoice.current,
        inGroup: () => join.room.kind === 'GROUP',
        now: Date.now,
        // The media server moved the student between rooms: the group router rejoins now.
        group: () => groupsRef.current?.rejoinNow(),
        ended: () => latestEvents.ended(),
        switched: () => latestEvents.switched(undefined),
        rejoin: (lostAt) => {
          // While rejoining the screen gets no connection; the loop ends in the class, a notice or a block.
          leaving.current.offline = true;
          setRejoining(true);
          stay.rejoin.start(lostAt);
        },
      }),
    onLeave: async () => {
      byChoice.current = true;
      const left = await leaveByChoice(sessionId, {
        focus: () => focus.view().focus,
        unlockAll: (o) => focus.unlockAll(o),
        leaveSession: leave,
        goHome: () => navigate({ to: '/' }),
        clearJoin: () => useRoomStore.getState().clearJoin(subjectId),
      });
      byChoice.current = left;
      if (left) endStay(subjectId);
    },
    // The hand button and the reactions hear the refusal; a hand change reads the hands again.
    onRaise: () => {
      const sent = client.mutate({ mutation: RAISE_HAND, variables: { sessionId } });
      mutate(sent, () => controller.readHands());
      return sent;
    },
    onLower: () => {
      const sent = client.mutate({ mutation: LOWER_HAND, variables: { sessionId } });
      mutate(sent, () => controller.readHands());
      return sent;
    },
    onReact: (reaction: Reaction) => client.mutate({ mutation: SEND_REACTION, variables: { sessionId, reaction } }),
    onSpeakResult: (turnId: string, status: string, reason?: string) =>
      mutate(client.mutate({ mutation: REPORT_SPEAK_TURN, variables: { sessionId, turnId, status: status as SpeakTurnStatus, failReason: (reason ?? null) as SpeakFailReason | null } })),
    onWatermarkSeen: () => markWatermarkSeen(),
    // These two answer the board, which toasts a refusal; a pin made reads the hands again.
    onLeaveStage: () => client.mutate({ mutation: LEAVE_STAGE, variables: { sessionId } }),
    onPin: (p: { boardId: string; pageId: string; x: number; y: number }) => {
      const sent = client.mutate({ mutation: PIN_HAND, variables: { sessionId, ...p } });
      mutate(sent, () => controller.readHands());
      return sent;
    },
    onViewChange: (v: StudentView) => {
      viewRef.current = v;
      controller.setView(v);
    },
    // The work board's own connection dropped: is the channel still alive?
    onSyncLost: () => probeRt(),
    onMicReport: (kind: string, version: number, reason?: string) =>
      mutate(client.mutate({ mutation: REPORT_MIC_STATE, variables: { sessionId, kind: kind as MicReportKind, version, reason: reason ?? null } })),
  });

  const activities = useStudentActivities(client, sessionId, inRoom, offline, rejoining);
  acts.current = activities;
  const gender = useFrozenGenders(inRoom ? sessionId : null);
  const lostHint = useOfflineSince(online);
  const activitiesRead = useQuery(SESSION_ACTIVITIES, { variables: { id: sessionId }, fetchPolicy: 'cache-only' }).data?.classSession;
  const stars = activitiesRead?.activities?.stars ?? null;
  const starsOf = useMemo(() => tileStarsOf(stars, me?.id ?? ''), [stars, me?.id]);
  // What the page after the class shows, kept current while in class.
  useEffect(() => {
    notices.note({
      rejoin: stay.rejoin,
      session,
      level: levels?.boardUiLevel ?? null,
      grade: levels?.grade ?? null,
      ageBand: levels?.ageBand ?? null,
      stars,
      lostAtEnd: endOfBoard.lostAtEnd,
      dropQueue: endOfBoard.dropQueue,
    });
  }, [notices, stay, session, levels, stars]);
  // One record per shown board, so the room's board branch is drawn again only when it changes.
  const active = useMemo(() => (board.shown && board.sync && board.board ? { sync: board.sync, initial: board.board } : null), [board.shown, board.sync, board.board]);
  const heldLook = useRef<HeldLook>({ viewer: { id: '', fullName: '' }, language: 'VI', level: undefined });
  const stageBackend = useCallback((mainId: string) => stageBackendFor(client, mainId), [client]);
  const showcase = useMemo(() => {
    const open = workViewer(client);
    // A work shown to the class loads its photos by their assets, as the owner's own screen does.
    return { open: async (id: string) => ({ ...(await open(id)), images: boardPhotoOptions(client, id) }), close: closeWorkViewer };
  }, [client]);
  const sources = useStageController(board.board ? board.sync : null, board.board?.id ?? '', me?.id ?? '', stageBackend);
  const props = roomPropsOf(
    {
      session,
      viewer: { id: me?.id ?? '', fullName: me?.fullName ?? '' },
      gender,
      connection: rejoining ? null : join.connection,
      media,
      reconnecting: offline || rejoining,
      lostHint,
      hands: hands?.hands,
      reactions: reactions.of,
      reactionStamps: reactions.at,
      speakEvent,
      focus: view.focus,
      rejoinedLeftAt,
      watermarkSeen,
      level: (levels?.boardUiLevel as UiLevel | undefined) ?? undefined,
      ageBand: levels?.ageBand ?? undefined,
      board: {
        active,
        classSync: board.sync,
        sources,
        showcase,
        hiddenSeq: board.hiddenSeq,
        pageCount: board.board?.pages.length ?? 0,
        // The whole class holding the pen reads "Cả lớp đang được viết".
        ...(session?.studentTotal ? { classTotal: session.studentTotal } : {}),
      },
      workspace: { controller: work.controller, reachable: work.sync !== null },
      mutedAt,
      activities: activities.activities,
      reactionsOff: activitiesRead?.reactionsOff === true,
      chat,
      shell: roomShell,
      ...(shareSurfacePicker ? { pickSurface: shareSurfacePicker } : {}),
      starsOf,
      share: {
        event: shareEvent,
        backend: shareBackend,
        shareView,
        initialStage: stageRefOf(boardRead.read?.stage),
        // The session blocks capture of the app's window: its own window may not be shared either.
        ...(inShell && session?.captureBlock ? { guardTitle: APP_TITLE } : {}),
      },
    },
    cb,
  );
  props.groups = { ...props.groups, ...roomGroups.groups, chat: groupChat };
  heldLook.current = { viewer: props.viewer, language: props.language, level: props.board.level };
  const math = useMathContext(levels);
  return { props, sessionId, offline, focus: view, switchedTo, rejoining, math };
}
