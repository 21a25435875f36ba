// The device check of a subject, where the entry is asked for.

import { useCallback, useEffect, useRef, useState } from 'react';
import { useApolloClient, useQuery } from '@apollo/client/react';
import { useNavigate, useParams } from '@tanstack/react-router';
import { useTranslation } from 'react-i18next';
import { DeviceCheck } from '@moravine/classroom-kit/screens/index';
import { guardJoin, type JoinChoice } from '@moravine/classroom-kit/logic/device-check';
import { clock } from '@moravine/classroom-kit/logic/time';
import { teacherCall } from '@moravine/classroom-kit/logic/teacher-call';
import { ME, NETWORK_PROBE, ROOM_ENTRY } from '../../api';
import { failureOf } from '../../lib/errors';
import { openPrivacySettings, roomShell, setLinkScope } from '../../lib/shell';
import { announceJoin, newerTabClaimed, watchOtherTabs } from '../../lib/other-tab';
import { useClassroom } from '../../app/store';
import { useEntryVars } from '../../app/card-session';
import { isLinkViewer, useJoinLink } from '../../app/join';
import { useEnter } from '../../app/enter';
import type { Banner, Step } from '../../app/entry-steps';
import { applyCheckStep, type CheckPorts } from '../../app/entry-effects';
import { useLobbyStore } from '../../app/lobby';
import { useRoomStore } from '../../app/room';
import { lobbyExits } from '../../app/lobby-exits';
import { checkEntryOf } from './check-entry';

const subjectOf = (p: Record<string, unknown>) => (typeof p.subjectId === 'string' ? p.subjectId : '');

export function StudentCheckScreen() {
  const subjectId = useParams({ strict: false, select: subjectOf });
  const navigate = useNavigate();
  const client = useApolloClient();
  const { t } = useTranslation();
  const vars = useEntryVars(subjectId);
  const media = useRoomStore((s) => s.media);
  const setMedia = useRoomStore((s) => s.setMedia);
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const link = isLinkViewer(me);
  const entryQ = useQuery(ROOM_ENTRY, { variables: { subjectId, ...vars }, fetchPolicy: 'network-only', skip: !subjectId });
  const entry = entryQ.data?.roomEntry ?? null;
  const enter = useEnter(subjectId);

  const [forced, setForced] = useState(false);
  const [joining, setJoining] = useState(false);
  const [joinError, setJoinError] = useState<false | 'network' | 'server'>(false);
  const [question, setQuestion] = useState<{ deviceLabel: string } | null>(null);
  const [switching, setSwitching] = useState(false);
  const [switchError, setSwitchError] = useState(false);
  const lastChoice = useRef<JoinChoice | null>(null);
  // The attempt whose end may still clear the busy button: one given up after
  // its wait must not stop the spinner of the retry that followed it.
  const attemptNo = useRef(0);

  // Each check is a fresh test: both devices back on.
  useEffect(() => setMedia({ micOn: true, camOn: true }), [subjectId, setMedia]);
  useEffect(() => watchOtherTabs(), []);

  const goHome = useCallback(
    (banner?: Banner) => {
      if (banner) useClassroom.getState().setFlash(banner);
      void navigate({ to: '/' });
    },
    [navigate],
  );
  const openRoom = useCallback(() => void navigate({ to: '/lop/$subjectId', params: { subjectId } }), [navigate, subjectId]);
  const names = { subjectName: entry?.subjectName ?? '', className: entry?.className ?? '' };

  // What the entry says before any check.
  useEffect(() => {
    if (!entryQ.error && !entryQ.data) return;
    const read = entryQ.error ? { error: entryQ.error } : { entry: entryQ.data?.roomEntry ?? null };
    const c = checkEntryOf(read, link, Date.now(), (when) => t('s18.next', { when }));
    if (c.go === 'removed') {
      useLobbyStore.getState().setBlock(subjectId, 'REMOVED');
      openRoom();
    } else if (c.go === 'home') {
      if (c.dropLink) {
        useJoinLink.getState().clear();
        void setLinkScope(null).catch(() => undefined);
      }
      goHome(c.banner);
    }
  }, [entryQ.data, entryQ.error, goHome, link, openRoom, subjectId, t]);

  const ports = (): CheckPorts => {
    const lobby = useLobbyStore.getState();
    const room = useRoomStore.getState();
    return {
      setJoin: (j) => room.setJoin(subjectId, j),
      clearJoin: () => room.clearJoin(subjectId),
      setTicket: (tk) => lobby.setTicket(subjectId, tk),
      clearTicket: () => lobby.clearTicket(subjectId),
      setBlock: (b) => lobby.setBlock(subjectId, b),
      clearBlock: () => lobby.clearBlock(subjectId),
      setNotice: (n) => lobby.setNotice(subjectId, n),
      openRoom,
      goHome,
      ask: (deviceLabel) => setQuestion({ deviceLabel }),
      closeQuestion: () => setQuestion(null),
      forceDevices: () => setForced(true),
      showJoinError: (k) => setJoinError(k),
    };
  };

  /** One attempt; a link session never asks, and yields to a newer tab of the same subject. */
  const attempt = async (choice: JoinChoice | null, switchDevice: boolean): Promise<Step> => {
    const claim = announceJoin(subjectId);
    const opts = { switchDevice, lobbyIfNeeded: true, ...(choice?.deviceCheck ? { deviceCheck: choice.deviceCheck } : {}) };
    const step = await enter(opts, names);
    if (step.step === 'ask' && !switchDevice && link) {
      if (newerTabClaimed(subjectId, claim)) {
        useLobbyStore.getState().setNotice(subjectId, { kind: 'switched', home: false });
        openRoom();
        return { step: 'error', failure: 'server' };
      }
      return enter({ ...opts, switchDevice: true }, names);
    }
    return step;
  };

  const join = (choice: JoinChoice | null) => {
    if (joining) return;
    lastChoice.current = choice;
    if (choice) setMedia({ micOn: choice.micOn, camOn: choice.camOn, micDeviceId: choice.micDeviceId, camDeviceId: choice.camDeviceId });
    setJoining(true);
    setJoinError(false);
    if (!entry) {
      setJoining(false);
      setJoinError(entryQ.error ? failureOf(entryQ.error) : 'network');
      return;
    }
    let step: Step | null = null;
    const no = ++attemptNo.current;
    void guardJoin(
      async () => {
        step = await attempt(choice, false);
      },
      () => {
        // Given up: the error shows and "Thử lại" works again at once.
        setJoining(false);
        setJoinError('network');
      },
    ).then((inTime) => {
      if (inTime && no === attemptNo.current) setJoining(false);
      if (inTime && step) return applyCheckStep(step, ports());
      // Too late: the error stays; a lobby place taken meanwhile is given back.
      const late = step as Step | null;
      if (late?.step === 'lobby') void lobbyExits.leave(late.ticket.entry.id);
    });
  };

  // A join link may ask for the lobby at once, once, after the entry is read.
  useEffect(() => {
    if (!entry || entry.state !== 'OPEN') return;
    if (!useJoinLink.getState().takeAutoLobby(subjectId)) return;
    if (entry.requireWorkingDevices) return;
    join(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entry, subjectId]);

  const doSwitch = () => {
    setSwitching(true);
    setSwitchError(false);
    const choice = lastChoice.current;
    void enter({ switchDevice: true, lobbyIfNeeded: true, ...(choice?.deviceCheck ? { deviceCheck: choice.deviceCheck } : {}) }, names).then((s) => {
      setSwitching(false);
      if (s.step === 'error' || s.step === 'ask') setSwitchError(true);
      else applyCheckStep(s, ports());
    });
  };

  const status = entryQ.error ? 'error' : entry && (entry.state === 'OPEN' || entry.state === 'ROOM_LOCKED' || entry.state === 'REMOVED') ? 'ready' : 'loading';
  const teacher = entry?.teacher ? teacherCall(entry.language, entry.teacher) : null;
  const session = entry?.session;
  return (
    <DeviceCheck
      language={entry ? entry.language : entryQ.error ? 'VI' : null}
      shell={roomShell}
      viewerName={me?.fullName ?? ''}
      header={{ subjectName: names.subjectName, className: names.className, teacher, startsAt: session?.startsAt ?? entry?.startsAt, endsAt: session?.endsAt ?? entry?.endsAt }}
      status={status}
      errorKind={entryQ.error ? failureOf(entryQ.error) : undefined}
      onRetryLoad={() => void entryQ.refetch()}
      media={media}
      onMediaChange={setMedia}
      probe={async () => {
        const r = await client.query({ query: NETWORK_PROBE, fetchPolicy: 'network-only' });
        const p = r.data?.networkProbe;
        return p ? { url: p.livekitUrl, token: p.token } : null;
      }}
      joining={joining}
      joinError={joinError}
      onJoin={join}
      onBack={() => goHome()}
      requireWorkingDevices={(entry?.requireWorkingDevices ?? false) || forced}
      onRecheckRules={() => {
        setForced(false);
        void entryQ.refetch();
      }}
      onOpenSettings={openPrivacySettings}
      switchPrompt={question}
      switching={switching}
      switchError={switchError}
      onSwitch={doSwitch}
      onStay={() => {
        setQuestion(null);
        goHome();
      }}
      clockOf={(iso: string) => clock(Date.parse(iso))}
    />
  );
}
