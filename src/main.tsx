import { StrictMode } from 'react';
import { ApolloProvider } from '@apollo/client/react';
import { RouterProvider } from '@tanstack/react-router';
import './styles/app.css';
import { mountIconSprite, warmBrandWait } from '@moravine/classroom-kit/components/index';
import { whenBootEntrySettles } from '@moravine/classroom-kit/logic/boot-cover';
import { noteOpenedSwitches } from '@moravine/classroom-kit/board/core/switches';
import { initI18n } from './i18n';
import { BUILD_MEASUREMENT_ID, installAnalytics } from './lib/analytics';
import { installExternalLinkOpener } from './lib/shell';
import { createApolloClient } from './app/apollo';
import { installSessionLostHandler } from './app/session-lost';
import { installPdfOpener } from './app/pdf-pages';
import { installFocus } from './app/focus';
import { setLobbyExitClient } from './app/lobby-exits';
import { BoardReviewRoute, SavedWorksRoute, StudentCheckRoute, StudentRoomRoute, SubjectLinkRoute } from './app/class-part';
import { DeviceLimitRoute, FirstPasswordRoute, LinkHomeRoute, MyDayRoute, WarmAfterSignIn } from './app/after-sign-in-part';
import { createChunk } from './app/chunk';
import { chunkScreen } from './app/chunk-screen';
import { guardJoinReferrer, unreadableJoinAddress, useJoinLink } from './app/join';
import { createRunningRouter } from './app/router/app';
import { sessionLostStores, sessionStores } from './app/session-stores';
import { deepLinkHandlers, listenDeepLinks } from './app/deep-link';
import { LoginScreen } from './screens/LoginScreen';
import { JoinTokenScreen } from './screens/JoinTokenScreen';
import { showInfoNotice } from './app/store';
import { afterLoad } from './lib/after-load';

// Everything up to the mount runs synchronously as the module loads, in this order.

// 1. Texts (the style sheet came in with the import above).
initI18n();
// 2. The analytics tag, only with the build's valid id.
installAnalytics(BUILD_MEASUREMENT_ID, document);
// 3. The icon sprite every screen refers into; the waiting logo, warmed when idle.
mountIconSprite();
warmBrandWait();
// 4. Outside links leave through the shell; PDF pages have their opener.
installExternalLinkOpener();
installPdfOpener();
// 5. The board's switches as the page was opened, before the router rewrites
// the address; the board core itself loads with the class's code.
noteOpenedSwitches();
// 6. The kit sizes itself for students.
document.body.dataset.audience = 'student';
// 7. Join pages keep their token out of referrers; a join address the router
// could not read is one without a token.
guardJoinReferrer(window.location.pathname);
const unreadableJoin = unreadableJoinAddress(window.location.pathname);
if (unreadableJoin) {
  useJoinLink.getState().clear();
  window.history.replaceState(null, '', unreadableJoin);
}
// 8. The GraphQL client, the focus locks released, the road out of a lost session.
const client = createApolloClient();
const focus = installFocus(client);
setLobbyExitClient(client);
const router = createRunningRouter(sessionStores(), {
  // Sign-in is the one screen the entry carries; the ones after it are warmed once it has painted.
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
  JoinScreen: chunkScreen(createChunk(() => import('./screens/JoinScreen')), (part) => part.JoinScreen),
  // The session review is a part of its own.
  SessionReviewScreen: chunkScreen(createChunk(() => import('./screens/SessionReviewScreen')), (part) => part.SessionReviewScreen),
});
installSessionLostHandler(
  client,
  () => void router.navigate({ to: '/dang-nhap' }),
  () => void router.navigate({ to: '/j' }),
  sessionLostStores(focus.unlockAll),
);
// 9. Links of the application's scheme.
const links = deepLinkHandlers(
  { path: () => router.state.location.pathname, go: (to) => void router.navigate({ to }) },
  showInfoNotice,
);
listenDeepLinks(links.onSubject, links.onJoin);
// 10. The mount point.
const container = document.getElementById('app');
if (!container) throw new Error('Thiếu #app trong index.html');
// 11. Mount under the boot cover, shortly before its entry phase ends. React
// DOM's renderer, a third of the script, is fetched once the document has
// loaded: nothing renders before the mount, which the cover holds back.
const renderer = afterLoad(() => import('react-dom/client'));
whenBootEntrySettles(() => {
  renderer.then(
    ({ createRoot }) =>
      createRoot(container).render(
        <StrictMode>
          <ApolloProvider client={client}>
            <RouterProvider router={router} />
          </ApolloProvider>
        </StrictMode>,
      ),
    // The page stays under its cover; the boot check offers a reload.
    (e: unknown) => console.error('[boot] the renderer did not load', e),
  );
});
