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
import { guardJoinReferrer, unreadableJoinAddress, useJoinLink } from './app/join';
import { laterRouter } from './app/navigation';
import { sessionLostStores } from './app/session-stores';
import { deepLinkHandlers, listenDeepLinks } from './app/deep-link';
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
// The router comes with the mount; until then a new address goes to the history.
const nav = laterRouter();
installSessionLostHandler(
  client,
  () => nav.go('/dang-nhap'),
  () => nav.go('/j'),
  sessionLostStores(focus.unlockAll),
);
// 9. Links of the application's scheme.
const links = deepLinkHandlers({ path: nav.path, go: nav.go }, showInfoNotice);
listenDeepLinks(links.onSubject, links.onJoin);
// 10. The mount point.
const container = document.getElementById('app');
if (!container) throw new Error('Thiếu #app trong index.html');
// 11. Mount under the boot cover, shortly before its entry phase ends. What
// the mount renders (React DOM's renderer, the route table, the screens) is
// fetched once the document has loaded: nothing of it runs before the mount.
const app = afterLoad(() => import('./app/routed-app'));
whenBootEntrySettles(() => {
  app.then(
    ({ mountApp }) => nav.attach(mountApp(container, client)),
    // The page stays under its cover; the boot check offers a reload.
    (e: unknown) => console.error('[boot] the application did not load', e),
  );
});
