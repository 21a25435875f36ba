// A few screens in the client's real window under Xvfb, shot with
// ImageMagick's `import` and compared with their references in
// tests/e2e/screenshots/ (the Chromium window's in chromium/: the two
// engines draw text apart) as the browser suite compares its own
// (tests/browser/lib/shots.mjs: the tolerance, UPDATE_SCREENSHOTS=1, the
// shot and diff of a failed compare). The school's clock starts at a fixed
// morning; the window's own clock cannot be set, so only screens whose
// pixels do not follow the device's date are shot: the sign-in's school
// step, the device check, the lobby and the class page.
//   flock /tmp/window-e2e.lock bash scripts/with-xvfb.sh node --test tests/e2e/app/screenshots.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { BACKEND, startClient, waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { admit, click, control, fill, hasField, intoLobby, signIn, step } from '../lib/class-entry.mjs';
import { REPO } from '../../browser/lib/lab-server.mjs';
import { SCHOOL_MORNING, compareShot, slug } from '../../browser/lib/shots.mjs';

const REFS = join(REPO, 'tests/e2e/screenshots', ...(BACKEND === 'chromium' ? ['chromium'] : []));
const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

function grab(xid) {
  return new Promise((ok, fail) => {
    execFile('import', ['-window', xid, 'png:-'], { encoding: 'buffer', maxBuffer: 64 << 20, timeout: 30_000 }, (err, stdout, stderr) => {
      if (err) fail(new Error(`import: ${stderr?.toString() || err.message}`));
      else ok(stdout);
    });
  });
}

// In the page: faces and pictures in and every animation with an end over
// (a transition is never stopped half way); then what runs for ever is
// stilled (spinners at their start), what a
// mock device paints is left out, the focus and its caret leave the fields.
const SETTLE = `
  if (document.getElementById('boot-cover') || document.fonts.status !== 'loaded') return false;
  if (![...document.images].every((i) => i.complete)) return false;
  for (const el of document.querySelectorAll('video, .dc-meter, .dc-bars, .kit-tile-mic')) el.style.visibility = 'hidden';
  if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  const anims = document.getAnimations();
  if (anims.some((a) => a.playState === 'running' && a.effect?.getComputedTiming().endTime !== Infinity)) return false;
  for (const a of anims) if (a.effect?.getComputedTiming().endTime === Infinity) { a.pause(); a.currentTime = 0; }
  await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  return true;`;

/**
 * Shoots the window until two shots in a row are the same (the web view
 * composites in its own time; an animation that began since is stilled
 * first) and compares.
 */
async function shoot(client, xid, name) {
  await xdotool('mousemove', '--window', xid, '0', '0');
  await waitFor(() => client.evaluate(SETTLE), { what: `${name}: the page settled`, timeout: 15_000 });
  const png = await waitFor(
    async () => {
      if (!(await client.evaluate(SETTLE))) return null;
      const a = await grab(xid);
      const b = await grab(xid);
      return a.equals(b) ? a : null;
    },
    { what: `${name}: two same shots in a row`, timeout: 20_000 },
  );
  const w = await client.window();
  return compareShot(png, join(REFS, `${w.width}x${w.height}`, `${slug(name)}.png`));
}

describe('screens in the Linux window against their references', () => {
  it('the school step, the device check, the lobby and the class page', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', { now: SCHOOL_MORNING });
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1', TZ: 'Asia/Ho_Chi_Minh' } });
    const xid = await windowId(client, '.+');
    const faults = [];

    await step(client, `return location.pathname === '/dang-nhap' && !document.getElementById('boot-cover') && !!document.getElementById('app').innerText.includes('Mã trường')`, 'the school step');
    faults.push(await shoot(client, xid, 'sign-in, the school code'));
    await step(client, fill('Mã trường', 'hoasen'), 'the school code field');
    await step(client, `return document.getElementById('app').innerText.includes('Đúng trường của bạn? Bấm Tiếp.')`, 'the school found');
    faults.push(await shoot(client, xid, 'sign-in, the school found'));
    await step(client, click('Tiếp'), 'the Tiếp button');
    await step(client, `return ${hasField('Tên đăng nhập')} && !${hasField('Mã trường')}`, 'the account step');

    await signIn(client);
    await client.evaluate(`history.pushState({}, '', '/lop/${SUBJECT}/kiem-tra'); dispatchEvent(new PopStateEvent('popstate')); return true;`);
    await step(client, `return !!document.querySelector('[data-armed]') && !!document.querySelector('.dc-item[data-item="net"]:not([data-state="info"]), .dc-item[data-passed~="net"]')`, 'the device check, settled', 25_000);
    faults.push(await shoot(client, xid, 'device check'));

    await intoLobby(client, SUBJECT);
    faults.push(await shoot(client, xid, 'lobby'));

    await admit(school, SESSION);
    await step(client, `const s = document.querySelector('main[data-placeholder] .bst-screen'); return !!s && s.dataset.syncStatus === 'online' && !!document.querySelector('.bst-rail')`, 'the class board', 20_000);
    faults.push(await shoot(client, xid, 'class'));

    assert.deepEqual(faults.filter(Boolean), []);
  });
});
