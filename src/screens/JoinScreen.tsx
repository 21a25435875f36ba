// Join by link (S117, route "/j"): what the join store holds decides the
// panel; a waiting token runs the join page, which signs the machine into
// the link's one lesson and opens its device check.

import { useApolloClient } from '@apollo/client/react';
import { useLocation, useNavigate, useRouter } from '@tanstack/react-router';
import { useEffect, useRef, useState } from 'react';
import { enteringState, type JoinState } from '@moravine/classroom-kit/join/model';
import { JOIN_TEXTS, JoinGate, fillJoinText } from '@moravine/classroom-kit/join/index';
import { JOIN_LINK_STATUS, REDEEM_JOIN_LINK } from '../api';
import { useCardSession } from '../app/card-session';
import { hashJoinToken, lessonOf, useJoinLink, type JoinEntered } from '../app/join';
import { autoAppAllowed, launchApp, tryJoinApp, type BrowserInfo } from '../app/open-app';
import { JOIN_PATH, LOGIN_PATH } from '../app/route-gates';
import { useClassroom } from '../app/store';
import { AuthLayout } from '../components/AuthLayout';
import { setLinkScope, type LinkScope } from '../lib/shell';
import { authDeps, type AuthDeps } from './auth-deps';
import { runJoinPage, redeemJoin, type JoinPageDeps, type RedeemAnswer } from './join-page';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';

export { stateFromError, toJoinTarget } from './join-page';

/** How often the panel's clock moves (the opening countdown). */
export const JOIN_CLOCK_MS = 30_000;

export interface JoinScreenDeps extends Pick<AuthDeps, 'deviceInfo' | 'setToken'> {
  setLinkScope(scope: LinkScope | null): Promise<void>;
  /** Undefined: this page's browser. */
  browser?: BrowserInfo;
  launch(url: string): void;
  now(): number;
  wait(ms: number): Promise<void>;
}

function screenDeps(given?: Partial<JoinScreenDeps>): JoinScreenDeps {
  const auth = authDeps();
  return {
    deviceInfo: auth.deviceInfo,
    setToken: auth.setToken,
    setLinkScope,
    launch: (url) => launchApp(url),
    now: () => Date.now(),
    wait: (ms) => new Promise((ok) => setTimeout(ok, ms)),
    ...given,
  };
}

const INVALID: JoinState = { kind: 'failure', failure: 'LINK_INVALID', target: null, validFrom: null };

function useClock(every: number, now: () => number): number {
  const [at, setAt] = useState(now);
  useEffect(() => {
    const id = setInterval(() => setAt(now()), every);
    return () => clearInterval(id);
  }, [every, now]);
  return at;
}

function targetOf(state: JoinState) {
  return state.kind === 'appOpened' ? null : state.target;
}

/** The sign-in frame around the panel: the school when known, the partner line when there is one. */
function JoinFrame({ state, now, onRetry, onLeave }: { state: JoinState; now: number; onRetry?: () => void; onLeave?: () => void }) {
  const target = targetOf(state);
  const school = target?.schoolName || null;
  const partner = target?.channelName ? fillJoinText(JOIN_TEXTS.partner, { partner: clipTitle(target.channelName) }) : null;
  return (
    <div data-screen="S117">
      <AuthLayout
        banner={{
          schoolName: school,
          title: state.kind === 'signedOut' ? JOIN_TEXTS.titleSignedOut : JOIN_TEXTS.title,
          text: partner ?? undefined,
        }}
      >
        <JoinGate state={state} now={now} student onRetry={onRetry} onLeave={onLeave} info={school ? partner : null} />
      </AuthLayout>
    </div>
  );
}

function useJoinPageDeps(d: JoinScreenDeps): JoinPageDeps {
  const client = useApolloClient();
  const navigate = useNavigate();
  return {
    appAllowed: () => autoAppAllowed(useJoinLink.getState().link, d.browser),
    markAppTried: () => useJoinLink.getState().patch({ appTried: true }),
    linkStatus: async (token) => {
      const r = await client.query({ query: JOIN_LINK_STATUS, variables: { token }, fetchPolicy: 'no-cache' });
      if (!r.data) throw r.error ?? new Error('no answer');
      return r.data.joinLinkStatus.state;
    },
    tryApp: (token, role, done) => tryJoinApp(token, role, d.launch, done),
    redeem: async (token): Promise<RedeemAnswer | null> => {
      const device = await d.deviceInfo();
      const r = await client.mutate({
        mutation: REDEEM_JOIN_LINK,
        variables: { token, device: { label: device.label, platform: device.platform } },
      });
      if (r.error) throw r.error;
      return r.data?.redeemJoinLink ?? null;
    },
    signIn: async (token, entered: JoinEntered) => {
      await d.setToken(token);
      await d
        .setLinkScope({ subjectId: entered.subjectId, sessionId: entered.sessionId, lesson: lessonOf(entered.target) })
        .catch(() => undefined);
      useClassroom.getState().reset();
      await client.clearStore().catch(() => undefined);
    },
    enter: (entered) => {
      useJoinLink.getState().enter(entered);
      useCardSession.getState().pick({ subjectId: entered.subjectId, channelSessionId: entered.sessionId });
      void navigate({ to: '/lop/$subjectId/kiem-tra', params: { subjectId: entered.subjectId }, replace: true });
    },
    wait: d.wait,
  };
}

/** One token's page: started once after the first render, however often it mounts. */
function JoinPage({ token, deps, now }: { token: string; deps: JoinScreenDeps; now: number }) {
  const [state, setState] = useState<JoinState>(() => enteringState(token));
  const pageDeps = useJoinPageDeps(deps);
  const latest = useRef(pageDeps);
  latest.current = pageDeps;
  const alive = useRef(true);
  const started = useRef(false);
  useEffect(() => {
    alive.current = true;
    if (!started.current) {
      started.current = true;
      void runJoinPage(token, latest.current, setState, () => alive.current);
    }
    return () => {
      alive.current = false;
    };
  }, [token]);
  const retry = () => {
    setState(enteringState(token));
    void redeemJoin(token, latest.current, setState, () => alive.current);
  };
  return <JoinFrame state={state} now={now} onRetry={retry} />;
}

/** A token in the address fragment is taken like "/j/<token>", then the fragment leaves the address. */
function useFragmentIntake(): boolean {
  const hash = useLocation({ select: (l) => l.hash });
  const router = useRouter();
  useEffect(() => {
    // The router hands the fragment over decoded; the token is read from the raw one.
    const raw = router.history.location.hash;
    // Already taken (an effect run twice sees the address it replaced).
    if (!hash || raw === '' || raw === '#') return;
    const token = hashJoinToken(raw);
    if (token) useJoinLink.getState().open(token);
    else useJoinLink.getState().clear();
    // Fragment and query dropped: the bare path only.
    router.history.replace(JOIN_PATH);
  }, [hash, router]);
  return !!hash;
}

export function JoinScreen({ deps: given }: { deps?: Partial<JoinScreenDeps> } = {}) {
  const [deps] = useState(() => screenDeps(given));
  const link = useJoinLink((s) => s.link);
  const now = useClock(JOIN_CLOCK_MS, deps.now);
  const navigate = useNavigate();
  const pending = useFragmentIntake();
  if (pending) return null;

  if (link?.ended) {
    const leave = () => {
      useJoinLink.getState().clear();
      void navigate({ to: LOGIN_PATH });
    };
    const state: JoinState = {
      kind: 'signedOut',
      reason: link.ended.reason,
      target: link.entered?.target ?? null,
      endedAt: link.ended.at || null,
      byMe: false,
    };
    return <JoinFrame state={state} now={now} onLeave={leave} />;
  }
  if (link?.token) return <JoinPage key={link.token} token={link.token} deps={deps} now={now} />;
  if (link?.entered && link.autoLobby) {
    const target = link.entered.target;
    const state: JoinState = { kind: 'entering', role: target.role, target, viewer: null, destination: 'LOBBY', replacedFullName: null };
    return <JoinFrame state={state} now={now} />;
  }
  return <JoinFrame state={INVALID} now={now} />;
}
