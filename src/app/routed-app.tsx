// The application as the mount renders it: React DOM's renderer, the route
// table with its screens, and the providers. A part of its own, fetched once
// the document has loaded: nothing of it runs before the mount, which the
// boot cover holds back well past the load.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import type { ApolloClient } from '@apollo/client';
import { ApolloProvider } from '@apollo/client/react';
import { RouterProvider } from '@tanstack/react-router';
import { BoardReviewRoute, SavedWorksRoute, StudentCheckRoute, StudentRoomRoute, SubjectLinkRoute } from './class-part';
import { DeviceLimitRoute, FirstPasswordRoute, LinkHomeRoute, MyDayRoute, WarmAfterSignIn } from './after-sign-in-part';
import { createChunk } from './chunk';
import { chunkScreen } from './chunk-screen';
import { createRunningRouter } from './router/app';
import { sessionStores } from './session-stores';
import { LoginScreen } from '../screens/LoginScreen';
import { JoinTokenScreen } from '../screens/JoinTokenScreen';

function createRouter() {
  return createRunningRouter(sessionStores(), {
    // The ones after sign-in are warmed once it has painted.
    LoginScreen: () => (
      <>
        <LoginScreen />
        <WarmAfterSignIn />
      </>
    ),
    FirstPasswordScreen: FirstPasswordRoute,
    DeviceLimitScreen: DeviceLimitRoute,
    MyDayScreen: MyDayRoute,
    LinkHomeScreen: LinkHomeRoute,
    SavedWorksScreen: SavedWorksRoute,
    BoardReviewScreen: BoardReviewRoute,
    SubjectLinkScreen: SubjectLinkRoute,
    StudentCheckScreen: StudentCheckRoute,
    StudentRoomScreen: StudentRoomRoute,
    JoinTokenScreen,
    // The join page is a part of its own.
    JoinScreen: chunkScreen(createChunk(() => import('../screens/JoinScreen')), (part) => part.JoinScreen),
    // The session review is a part of its own.
    SessionReviewScreen: chunkScreen(createChunk(() => import('../screens/SessionReviewScreen')), (part) => part.SessionReviewScreen),
  });
}

export type RunningRouter = ReturnType<typeof createRouter>;

/** Makes the router (it reads the address as it is now) and renders the application into `container`. */
export function mountApp(container: Element, client: ApolloClient): RunningRouter {
  const router = createRouter();
  createRoot(container).render(
    <StrictMode>
      <ApolloProvider client={client}>
        <RouterProvider router={router} />
      </ApolloProvider>
    </StrictMode>,
  );
  return router;
}
