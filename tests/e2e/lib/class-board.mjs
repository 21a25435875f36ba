// The class board in the Linux window, for suites that draw or type on it:
// a fresh test school and client with An in Toán 3A on the writable board,
// and the X pointer moved over the board by fractions of it.
import { startClient, waitFor, windowId, xdotool } from './shell.mjs';
import { startSchool } from './school.mjs';
import { control, enterClass, signIn, step } from './class-entry.mjs';

export const SUBJECT = 'sub-toan-3a';
export const SESSION = 'ses-toan-12';
export const BOARD = 'brd-lop-toan-12';

/**
 * Signed in as An and admitted, the class board online and writable: the
 * school and the client. `beforeSignIn(client)` runs first, on the
 * sign-in screen's page.
 */
export async function onWritableBoard(t, { beforeSignIn } = {}) {
  const school = await startSchool(t, { testMode: true });
  await control(school, 'reset', {});
  const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
  await beforeSignIn?.(client);
  await signIn(client);
  await enterClass(client, school, { subject: SUBJECT, session: SESSION });
  // The board is live and the student may write: the tool column is there.
  await step(client, `const s = document.querySelector('main[data-placeholder] .bst-screen'); return !!s && s.dataset.syncStatus === 'online' && !!document.querySelector('.bst-rail-slot');`, 'the class board, writable', 20_000);
  return { school, client };
}

/**
 * The board scrolled into view, its pointer moves counted in `window.seen`:
 * `box`, the board's rectangle; `at(fx, fy)`, xdotool's move to a fraction
 * of it; `over(fx, fy)`, that move once the page has seen it.
 */
export async function boardPointer(client) {
  const xid = await windowId(client, '.+');
  await client.evaluate(`document.querySelector('main[data-placeholder] .board__touch').scrollIntoView({ block: 'center' }); return true;`);
  const box = await client.evaluate(
    `const r = document.querySelector('main[data-placeholder] .board__touch').getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }`,
  );
  const at = (fx, fy) => ['mousemove', '--window', xid, String(Math.round(box.left + box.width * fx)), String(Math.round(box.top + box.height * fy))];
  await client.evaluate('window.seen = 0; document.addEventListener("pointermove", () => window.seen++, { capture: true, passive: true }); return true;');
  const over = async (fx, fy) => {
    const seen = await client.evaluate('return window.seen');
    await xdotool(...at(fx, fy));
    await waitFor(() => client.evaluate(`return window.seen > ${seen}`), { what: 'the pointer over the board' });
  };
  return { box, at, over };
}
