// Steps the group room's browser tests share: a second student brought into
// the class, and a stroke drawn on the group board.
import { intoLobby, SESSION, signedIn, SUBJECT } from './student.mjs';

/** A student admitted into the class in a context of their own, with the media room connected. */
export async function admitted(browser, app, t, who) {
  const s = await signedIn(browser, app, t, { user: who.user });
  await intoLobby(s.page, app, SUBJECT, SESSION, who.account);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === who.account);
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await s.page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 15_000 });
  return s;
}

/** A pen stroke on the group board between two points given as fractions of its size. */
export async function strokeOnGroupBoard(page, from, to) {
  const r = await page.locator('[data-part="group-board"] .board__touch').boundingBox();
  const at = (p) => [r.x + p[0] * r.width, r.y + p[1] * r.height];
  await page.mouse.move(...at(from));
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(...at([from[0] + ((to[0] - from[0]) * i) / 8, from[1] + ((to[1] - from[1]) * i) / 8]));
  await page.mouse.up();
}
