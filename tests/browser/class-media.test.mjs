// The class's media in Debian's Chromium, over the in-page fake room scripted
// by the test school server: with the school's classmates' cameras off, the
// camera chosen at the device check never goes to a classmate, from its first
// publish on, while the teacher and assistant receive it; the teacher's
// microphone plays; where the browser blocks autoplay, "Phát lại" appears and
// a click plays the class.
//   node --test tests/browser/class-media.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, launchStudentBrowser, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const send = async (token, cmd) => (await app.control('media/send', { token, cmd }))[0];

/** Whether `who` may receive track `sid` under a recorded plan; no plan at all is the SDK's default, everyone. */
function mayReceive(plan, who, sid) {
  if (!plan || plan.args[0] === true) return true;
  const p = plan.args[1].find((x) => x.participantIdentity === who);
  return !!p && (p.allowAll || p.allowedTrackSids.includes(sid));
}

const playing = (page) => page.waitForFunction(() => [...document.querySelectorAll('audio[data-room-audio]')].some((a) => !a.paused), null, { timeout: 10_000 });

describe('the class media in Chromium', () => {
  it("with classmates' cameras off, no classmate is ever allowed the camera; staff are, and the teacher is heard", async (t) => {
    await app.control(`room/${SESSION}/session`, { fields: { peerCamsAllowed: false } });
    const { page, errors, token } = await inClass(browser, app, t);
    const { local } = await until(() => send(token, { op: 'state' }), (s) => s.local.some((p) => p.source === 'camera'));
    const cam = local.find((p) => p.source === 'camera').sid;
    await send(token, { op: 'join', identity: 'u-binh', name: 'Bình' });
    await send(token, { op: 'join', identity: 'u-tg-minh', name: 'Minh' });
    await send(token, { op: 'join', identity: 'u-gv-lan', name: 'Lan', mic: true });
    const listed = (c) => c.name === 'setTrackSubscriptionPermissions' && c.args[0] === false && c.args[1].some((p) => p.participantIdentity === 'u-gv-lan');
    const log = await until(() => send(token, { op: 'calls' }), (l) => l.some(listed));
    const publishedAt = log.findIndex((c) => c.name === 'setCameraEnabled' && c.args[0] === true);
    assert.ok(publishedAt >= 0, 'the camera was switched on');
    const plans = log.filter((c) => c.name === 'setTrackSubscriptionPermissions');
    const met = [plans.filter((c) => log.indexOf(c) < publishedAt).at(-1), ...plans.filter((c) => log.indexOf(c) > publishedAt)];
    assert.deepEqual(
      met.map((p) => mayReceive(p, 'u-binh', cam)),
      met.map(() => false),
      'no plan the camera met lets the classmate have it',
    );
    const last = plans.at(-1);
    assert.equal(mayReceive(last, 'u-gv-lan', cam), true);
    assert.equal(mayReceive(last, 'u-tg-minh', cam), true);
    await playing(page);
    assert.equal(await page.getByRole('button', { name: 'Phát lại' }).count(), 0);
    assert.deepEqual(errors, []);
  });

  describe('where autoplay needs a gesture', () => {
    let strict;
    before(async () => {
      strict = await launchStudentBrowser({ autoplay: 'user-gesture-required' });
    });
    after(async () => {
      await strict?.close();
    });

    it('a blocked start shows “Phát lại”, and its click plays the teacher', async (t) => {
      const { page, errors, token } = await inClass(strict, app, t);
      // Every step of the way in was a gesture; until the teacher's sound has
      // tried to play, the page is read without one (no Playwright call).
      const cdp = await page.context().newCDPSession(page);
      const active = async () => (await cdp.send('Runtime.evaluate', { expression: 'navigator.userActivation.isActive', returnByValue: true })).result.value;
      await until(active, (a) => a === false, 15_000);
      await send(token, { op: 'join', identity: 'u-gv-lan', name: 'Lan', mic: true });
      await until(() => send(token, { op: 'state' }), (s) => s.canPlaybackAudio === false);
      await page.getByRole('button', { name: 'Phát lại' }).click();
      await until(() => send(token, { op: 'state' }), (s) => s.canPlaybackAudio === true);
      await playing(page);
      await page.getByRole('button', { name: 'Phát lại' }).waitFor({ state: 'detached' });
      assert.deepEqual(errors, []);
    });
  });
});
