// The local preview, the test tune and the network probe in Debian's
// Chromium with its fake camera and microphone (a moving test picture and a
// beeping tone), on the lab's media section. The probe goes to a port where
// nothing listens: the real SDK's failure path ends as "fail".
//   node --test tests/browser/local-media.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { chromium } from 'playwright-core';
import { buildLab, serveLab, STRICT_POLICY } from './lib/lab-server.mjs';
import { CHROMIUM_PATH } from './lib/lab.mjs';
import { newContext } from './lib/context.mjs';

// The lab's policy, with the media server's addresses on this machine allowed.
const POLICY = `${STRICT_POLICY}; connect-src 'self' ws://127.0.0.1:* http://127.0.0.1:*`;

// A port that refuses connections: bound, then closed again.
async function refusingPort() {
  const srv = createServer();
  await new Promise((ok) => srv.listen(0, '127.0.0.1', ok));
  const { port } = srv.address();
  await new Promise((ok) => srv.close(ok));
  return port;
}

describe('local media in Chromium with fake devices', () => {
  let build;
  let server;
  let browser;
  before(async () => {
    if (!existsSync(CHROMIUM_PATH)) throw new Error(`no Chromium at ${CHROMIUM_PATH}`);
    build = await buildLab();
    server = await serveLab(build.dir, { policy: POLICY });
    browser = await chromium.launch({
      executablePath: CHROMIUM_PATH,
      headless: true,
      chromiumSandbox: process.getuid?.() !== 0,
      args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
    });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    build?.remove();
  });

  async function open(t, query = {}) {
    const context = await newContext(browser, { permissions: ['camera', 'microphone'] });
    t.after(() => context.close());
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.problems = problems;
    const params = new URLSearchParams({ only: 'media', ...query });
    await page.goto(`${server.url}lab.html?${params}`);
    await page.waitForSelector('#media-state');
    return page;
  }

  const state = (page) => page.locator('#media-state').evaluate((el) => ({ ...el.dataset }));
  const waitState = (page, test, what) =>
    page.waitForFunction(test, null, { timeout: 15_000 }).catch(async (e) => {
      throw new Error(`${what}: ${JSON.stringify(await state(page))} (${e.message})`);
    });
  const frames = (page) =>
    page.locator('#media-preview').evaluate((v) => ({ width: v.videoWidth, height: v.videoHeight, ready: v.readyState, live: !!v.srcObject }));

  it('shows the camera at 640 × 360, hears the fake microphone, and stops the camera when it is turned off', async (t) => {
    const page = await open(t);
    await waitState(page, () => document.querySelector('#media-state')?.dataset.cam === 'ok', 'the camera opens');
    await page.waitForFunction(() => document.querySelector('#media-preview').videoWidth > 0, null, { timeout: 10_000 });
    assert.deepEqual(await frames(page), { width: 640, height: 360, ready: 4, live: true });

    // Freshly opened, audio cannot start: the microphone is not judged yet
    // (an analyser on a suspended context would hear silence).
    await waitState(page, () => document.querySelector('#media-state')?.dataset.micOpened === '', 'the microphone opens');
    await page.waitForTimeout(500);
    assert.deepEqual([(await state(page)).mic, (await state(page)).level], ['checking', '0.000'], 'no sampling before a press');
    // After a press the fake microphone's beep moves the meter: ok.
    await page.mouse.click(5, 5);
    await waitState(page, () => document.querySelector('#media-state')?.dataset.mic === 'ok', 'the microphone is heard');
    const s = await state(page);
    assert.equal(s.micOpened, '');
    // Two fake inputs; the virtual "default" entry is not one of them.
    assert.equal(s.mics, '2', 'the microphones are listed after opening');

    const liveTracks = () => page.evaluate(() => document.querySelector('#media-preview').srcObject?.getVideoTracks().map((tr) => tr.readyState) ?? []);
    const before = await page.evaluate(() => {
      window.camTrack = document.querySelector('#media-preview').srcObject.getVideoTracks()[0];
      return window.camTrack.readyState;
    });
    assert.equal(before, 'live');
    await page.click('#media-cam');
    await waitState(page, () => document.querySelector('#media-state')?.dataset.cam === 'off', 'the camera turns off');
    assert.equal(await page.evaluate(() => window.camTrack.readyState), 'ended', 'the camera track is stopped, so its light goes out');
    assert.deepEqual(await liveTracks(), []);

    await page.click('#media-cam');
    await waitState(page, () => document.querySelector('#media-state')?.dataset.cam === 'ok', 'the camera opens again');
    assert.deepEqual(await liveTracks(), ['live']);

    // Turning the microphone off keeps its track but the level falls to 0.
    await page.click('#media-mic');
    await waitState(page, () => document.querySelector('#media-state')?.dataset.level === '0.000', 'the level falls to 0');
    assert.deepEqual(page.problems, []);
  });

  it('stops every track when the preview is left', async (t) => {
    const page = await open(t);
    await waitState(page, () => document.querySelector('#media-state')?.dataset.cam === 'ok', 'the camera opens');
    await page.evaluate(() => {
      window.camTrack = document.querySelector('#media-preview').srcObject.getVideoTracks()[0];
    });
    await page.click('#media-enabled');
    await waitState(page, () => document.querySelector('#media-state')?.dataset.mic === 'checking', 'the preview is left');
    assert.equal(await page.evaluate(() => window.camTrack.readyState), 'ended');
    assert.deepEqual(page.problems, []);
  });

  it('holds audio until the first press on a freshly opened page, then plays the test tune', async (t) => {
    const page = await open(t);
    assert.equal((await state(page)).audioUnlocked, undefined, 'no gesture yet: audio would hang');
    await page.click('#media-tune');
    await waitState(page, () => document.querySelector('#media-state')?.dataset.tune !== '', 'the tune answers');
    const s = await state(page);
    assert.equal(s.tune, 'played');
    assert.equal(s.audioUnlocked, '', 'a click unlocks audio');
    // Chromium can route audio: its two fake outputs, without "default".
    assert.equal(s.speakers, '2');
  });

  it('fails the network test against a media server that refuses the connection, and again on a second round', async (t) => {
    const port = await refusingPort();
    const page = await open(t, { probeUrl: `ws://127.0.0.1:${port}` });
    await waitState(page, () => document.querySelector('#media-state')?.dataset.probe === 'fail', 'the probe fails');
    assert.equal((await state(page)).probeLevel, '');
    // A refused connection fails within milliseconds: every status the
    // round passes through is recorded.
    await page.evaluate(() => {
      const el = document.querySelector('#media-state');
      window.probeSeen = [];
      new MutationObserver(() => window.probeSeen.push(el.dataset.probe)).observe(el, { attributeFilter: ['data-probe'] });
    });
    await page.click('#media-probe');
    await page.waitForFunction(() => window.probeSeen.at(-1) === 'fail', null, { timeout: 15_000 });
    assert.deepEqual(await page.evaluate(() => window.probeSeen), ['checking', 'fail']);
    assert.deepEqual(await page.evaluate(() => window.labCsp), [], 'the connection was refused, not blocked by the page policy');
    assert.deepEqual(page.problems, []);
  });
});
