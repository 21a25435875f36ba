// The route table. Screens that are not built yet show a placeholder naming
// their route; the lead's entry module hands in the real session source.

import {
  Navigate,
  Outlet,
  createRootRoute,
  createRoute,
  createRouter,
  useLocation,
  type ErrorComponentProps,
  type RouterHistory,
} from '@tanstack/react-router';
import { useEffect, useState, type ComponentType, type ReactNode } from 'react';
import { BootCoverRelease } from '@moravine/classroom-kit/components/index';
import { Boot as LoadingScreen, RouteCrash, logRouteCrash } from '../../components/Boot';
import { BootError } from '../../components/BootError';
import { PlaceholderScreen } from '../../screens/placeholder';
import { HOME_PATH, gateView, homeView, type Gate } from '../route-gates';
import { SessionProvider, useSession, useSessionSource, useSignedIn, type Session, type SessionSource } from './session';

export { loggedOutPath, useSession, useSignedIn } from './session';
export type { SessionSource, SessionQuery, SessionMe, Session } from './session';

/** The Vietnamese paths other screens build addresses from. */
export const LEGACY_PATHS = {
  login: '/dang-nhap',
  roomCheck: '/lop/$subjectId/kiem-tra',
  room: '/lop/$subjectId',
} as const;

export { ROUTE_CRASH_PREFIX } from '../../components/Boot';
const REVIEW_PATH = '/class/$subjectId/session/$sessionId/review';

export type ScreenName =
  | 'LinkHomeScreen'
  | 'MyDayScreen'
  | 'LoginScreen'
  | 'SavedWorksScreen'
  | 'FirstPasswordScreen'
  | 'DeviceLimitScreen'
  | 'SubjectLinkScreen'
  | 'JoinTokenScreen'
  | 'JoinScreen'
  | 'StudentCheckScreen'
  | 'BoardReviewScreen'
  | 'SessionReviewScreen'
  | 'StudentRoomScreen';

export interface AppRouterDeps {
  session: SessionSource;
  history?: RouterHistory;
  /** Built screens; the rest show the placeholder. */
  screens?: Partial<Record<ScreenName, ComponentType>>;
  /** The loading screen (it holds the boot cover). */
  Boot?: ComponentType;
  /** The crash screen of a route that threw. */
  Crash?: ComponentType<{ error: unknown }>;
  /** Drawn after the outlet (the update banner). */
  Banner?: ComponentType;
  /** The review screen's search parser; values it does not know are dropped. */
  reviewSearch?: (raw: Record<string, unknown>) => Record<string, unknown>;
}

export function createAppRouter(deps: AppRouterDeps) {
  const Boot: ComponentType = deps.Boot ?? LoadingScreen;
  const Crash = deps.Crash ?? RouteCrash;
  const Banner = deps.Banner;

  const screen = (name: ScreenName, route: string): ReactNode => {
    const Built = deps.screens?.[name];
    return Built ? <Built /> : <PlaceholderScreen route={route} />;
  };

  function Gated({ gate, session, children }: { gate: Gate; session: Session; children: () => ReactNode }) {
    const view = gateView({ gate, state: session.state, loggedOut: session.loggedOut });
    if ('redirect' in view) return <Navigate to={view.redirect} replace />;
    if (view.show === 'boot') return <Boot />;
    if (view.show === 'error')
      return <BootError error={session.query.error} retry={() => void session.query.refetch()} />;
    return <>{children()}</>;
  }

  function SessionRoute({ gate, children }: { gate: 'session' | 'login'; children: () => ReactNode }) {
    return (
      <Gated gate={gate} session={useSession()}>
        {children}
      </Gated>
    );
  }

  /** Signed-in routes remember the address asked for, query included. */
  function SignedIn({ route, name }: { route: string; name: ScreenName }) {
    const href = useLocation({ select: (l) => l.href });
    return (
      <Gated gate="signed-in" session={useSignedIn(href)}>
        {() => screen(name, route)}
      </Gated>
    );
  }

  function HomeScreen() {
    const { me } = useSession();
    const { returnAddress } = useSessionSource();
    // Read once: clearing it must not turn the redirect back into the home screen.
    const [back] = useState(() => returnAddress.get());
    const view = me ? homeView(me, back) : null;
    const target = view && 'redirect' in view ? view.redirect : null;
    useEffect(() => {
      if (target) returnAddress.clear();
    }, [target, returnAddress]);
    if (!view) return null;
    if ('redirect' in view) return <Navigate to={view.redirect} replace />;
    return screen(view.show === 'link-home' ? 'LinkHomeScreen' : 'MyDayScreen', '/');
  }

  function Root() {
    return (
      <SessionProvider value={deps.session}>
        <Outlet />
        {Banner ? <Banner /> : null}
        <BootCoverRelease />
      </SessionProvider>
    );
  }

  const root = createRootRoute({ component: Root });
  const open = (path: string, name: ScreenName) =>
    createRoute({ getParentRoute: () => root, path, component: () => screen(name, path) });
  const signedIn = (path: string, name: ScreenName) =>
    createRoute({ getParentRoute: () => root, path, component: () => <SignedIn route={path} name={name} /> });
  const reviewSearch = deps.reviewSearch ?? (() => ({}));

  const routes = [
    createRoute({
      getParentRoute: () => root,
      path: HOME_PATH,
      component: () => (
        <SessionRoute gate="session">{() => <HomeScreen />}</SessionRoute>
      ),
    }),
    createRoute({
      getParentRoute: () => root,
      path: LEGACY_PATHS.login,
      component: () => (
        <SessionRoute gate="login">{() => screen('LoginScreen', LEGACY_PATHS.login)}</SessionRoute>
      ),
    }),
    signedIn('/bai-da-luu', 'SavedWorksScreen'),
    open('/doi-mat-khau', 'FirstPasswordScreen'),
    open('/thiet-bi', 'DeviceLimitScreen'),
    signedIn('/l/$slug', 'SubjectLinkScreen'),
    open('/j/$token', 'JoinTokenScreen'),
    open('/j', 'JoinScreen'),
    signedIn(LEGACY_PATHS.roomCheck, 'StudentCheckScreen'),
    signedIn('/lop/$subjectId/bang/$boardId', 'BoardReviewScreen'),
    createRoute({
      getParentRoute: () => root,
      path: REVIEW_PATH,
      validateSearch: reviewSearch,
      component: () => <SignedIn route={REVIEW_PATH} name="SessionReviewScreen" />,
    }),
    signedIn(LEGACY_PATHS.room, 'StudentRoomScreen'),
    // Anything else goes home, replacing the entry.
    createRoute({ getParentRoute: () => root, path: '$', component: () => <Navigate to={HOME_PATH} replace /> }),
  ];

  return createRouter({
    routeTree: root.addChildren(routes),
    history: deps.history,
    basepath: '/',
    // Pending shows at once, so a loading screen holds the cover before the root releases it.
    defaultPendingMs: 0,
    defaultPendingComponent: () => <Boot />,
    defaultErrorComponent: ({ error }: ErrorComponentProps) => <Crash error={error} />,
    defaultOnCatch: logRouteCrash,
    scrollRestoration: true,
  });
}

export type AppRouter = ReturnType<typeof createAppRouter>;
