// The media layer in Debian's Chromium with fake devices, over the in-page
// fake room of the fake-room build: remote tiles really play, blocked
// autoplay offers the replay, the server's scripts (speakers, quality,
// reconnecting, every leave reason, publish grants, who may receive what)
// reach the page; and the real SDK against a refusing address ends failed.
//   node --test tests/browser/media-room.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from './lib/lab.mjs';
import { REPO } from './lib/lab-server.mjs';
import { PAGE, startMediaServer } from './lib/media-page.mjs';
import { newContext } from './lib/context.mjs';

let server;
let browser;
let tokens = 0;

before(async () => {
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`no Chromium at ${CHROMIUM_PATH}: install Debian's chromium or set CHROMIUM_PATH`);
  server = await startMediaServer();
  browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    // Audio needs a gesture, as in the client's web view.
    args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=document-user-activation-required'],
  });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(t, query = {}) {
  const context = await newContext(browser, { permissions: ['camera', 'microphone'] });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const token = query.token ?? `t${++tokens}`;
  await page.goto(`${server.url}${PAGE}?${new URLSearchParams({ ...query, token })}`);
  page.errors = errors;
  page.token = token;
  page.send = (cmd) => server.send(token, cmd);
  return page;
}

const room = (page) => page.locator('#room');
const until = (page, attr, value, timeout = 10_000) =>
  page.waitForFunction(([a, v]) => document.querySelector('#room')?.getAttribute(a) === v, [attr, value], { timeout });

// Frames presented by a tile's video in a while: a playing tile shows new ones.
const framesOf = (page, identity) =>
  page.locator(`figure[data-identity="${identity}"] video`).evaluate(
    (v) =>
      new Promise((ok) => {
        let n = 0;
        const start = v.currentTime;
        const count = () => {
          n++;
          if (n < 5) v.requestVideoFrameCallback(count);
          else ok({ frames: n, advanced: v.currentTime > start, width: v.videoWidth });
        };
        v.requestVideoFrameCallback(count);
        setTimeout(() => ok({ frames: n, advanced: v.currentTime > start, width: v.videoWidth }), 5000);
      }),
  );

const calls = async (page) => server.send(page.token, { op: 'calls' });

// Polls the page's room through the server until `ok` holds for its state.
async function roomState(page, ok, timeout = 10_000) {
  const end = Date.now() + timeout;
  let last = null;
  while (Date.now() < end) {
    last = await page.send({ op: 'state' }).catch((e) => ({ error: e.message }));
    if (!last.error && ok(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the room never got there: ${JSON.stringify(last)}`);
}

describe('the media room in Chromium', () => {
  it("the teacher's tile really plays, and the own camera from the fake device", async (t) => {
    const page = await open(t, { cam: '' });
    await until(page, 'data-state', 'connected');
    await page.send({ op: 'join', identity: 'teacher-1', name: 'Cô Lan', camera: true });
    const teacher = await framesOf(page, 'teacher-1');
    assert.equal(teacher.frames, 5, 'five frames presented');
    assert.ok(teacher.advanced && teacher.width === 320, JSON.stringify(teacher));
    await page.locator('figure[data-identity="me"][data-cam="true"]').waitFor();
    const own = await framesOf(page, 'me');
    assert.equal(own.frames, 5);
    assert.equal(await page.locator('figure[data-identity="me"] video').evaluate((v) => v.style.transform), 'scaleX(-1)');
    assert.deepEqual(page.errors, []);
  });

  it('blocked autoplay shows the replay, and pressing it plays the room', async (t) => {
    const page = await open(t);
    // Anything run in the page counts as a user gesture, so until the audio
    // has tried to play, the room is watched through the server only.
    await roomState(page, (s) => s.state === 'connected');
    await page.send({ op: 'join', identity: 'teacher-1', camera: true, mic: true });
    await roomState(page, (s) => s.canPlaybackAudio === false);
    await until(page, 'data-audio-blocked', 'true');
    const audio = page.locator('audio[data-room-audio]');
    assert.equal(await audio.evaluate((a) => a.paused), true);
    await page.getByRole('button', { name: 'Phát lại' }).click();
    await until(page, 'data-audio-blocked', 'false');
    await page.waitForFunction(() => document.querySelector('audio[data-room-audio]')?.paused === false);
    assert.equal(await page.getByRole('button', { name: 'Phát lại' }).count(), 0);
  });

  it('speakers, quality and stage follow the server; reconnecting comes back', async (t) => {
    const page = await open(t, { teacher: 'teacher-1' });
    await until(page, 'data-state', 'connected');
    await page.send({ op: 'join', identity: 'teacher-1', camera: true, mic: true });
    await page.send({ op: 'join', identity: 'kid-1', mic: true, quality: 'poor' });
    await until(page, 'data-stage', 'teacher-1');
    await page.locator('figure[data-identity="kid-1"][data-quality="1"]').waitFor();
    await page.send({ op: 'speakers', identities: ['kid-1'] });
    await page.locator('figure[data-identity="kid-1"][data-speaking="true"]').waitFor();
    await until(page, 'data-stage', 'kid-1', 6000);
    await page.send({ op: 'mute', identity: 'kid-1', source: 'microphone', muted: true });
    await page.locator('figure[data-identity="kid-1"][data-speaking="false"][data-mic="false"]').waitFor();
    await page.send({ op: 'reconnecting', signal: true });
    await until(page, 'data-state', 'reconnecting');
    await page.send({ op: 'reconnected' });
    await until(page, 'data-state', 'connected');
    await page.send({ op: 'leave', identity: 'kid-1' });
    await page.locator('figure[data-identity="kid-1"]').waitFor({ state: 'detached' });
    assert.deepEqual(page.errors, []);
  });

  for (const [reason, left] of [
    ['DUPLICATE_IDENTITY', 'duplicate'],
    ['PARTICIPANT_REMOVED', 'removed'],
    ['ROOM_DELETED', 'roomDeleted'],
    ['SERVER_SHUTDOWN', 'other'],
  ]) {
    it(`a disconnect for ${reason} leaves with ${left}`, async (t) => {
      const page = await open(t);
      await until(page, 'data-state', 'connected');
      await page.send({ op: 'disconnect', reason });
      await until(page, 'data-left', left);
      assert.equal(await room(page).getAttribute('data-state'), 'disconnected');
    });
  }

  it('a publish grant asks for the microphone again; unwanted video is switched off', async (t) => {
    const page = await open(t, { mic: '', hide: 'kid-2' });
    await until(page, 'data-state', 'connected');
    await page.locator('figure[data-identity="me"][data-mic="true"]').waitFor();
    await page.send({ op: 'join', identity: 'kid-2', camera: true });
    await page.send({ op: 'join', identity: 'kid-3', camera: true });
    await page.send({ op: 'grants', canPublish: true, sources: [2] });
    let log = [];
    for (let i = 0; i < 50; i++) {
      log = await calls(page);
      if (log.filter((c) => c.name === 'setMicrophoneEnabled').length >= 2) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(log.filter((c) => c.name === 'setMicrophoneEnabled').length, 2);
    const off = log.filter((c) => c.name === 'setEnabled');
    assert.equal(off.length, 1, JSON.stringify(off));
    assert.equal(off[0].args[1], false);
  });

  it('with peer cameras off a classmate is never allowed the camera; staff and camera views are', async (t) => {
    const page = await open(t, { cam: '', peerCams: '0', staff: 'teacher-1' });
    await until(page, 'data-state', 'connected');
    for (const identity of ['teacher-1', 'staff:teacher-1', 'cam:teacher-1', 'kid-1']) await page.send({ op: 'join', identity });
    await page.locator('figure[data-identity="me"][data-cam="true"]').waitFor();
    await page.waitForTimeout(200);
    const log = await calls(page);
    const plans = log.filter((c) => c.name === 'setTrackSubscriptionPermissions');
    const last = plans.at(-1);
    const of = (id) => last.args[1].find((p) => p.participantIdentity === id);
    assert.equal(last.args[0], false);
    const camSid = (await page.send({ op: 'state' })).local.find((p) => p.source === 'camera')?.sid;
    assert.ok(camSid, 'the camera is published');
    assert.equal(of('teacher-1').allowAll, true);
    assert.equal(of('staff:teacher-1').allowAll, true);
    assert.deepEqual(of('cam:teacher-1'), { participantIdentity: 'cam:teacher-1', allowAll: false, allowedTrackSids: [camSid] });
    for (const plan of plans.filter((c) => c.args[0] === false)) {
      const kid = plan.args[1].find((p) => p.participantIdentity === 'kid-1');
      if (kid) assert.ok(!kid.allowAll && !kid.allowedTrackSids.includes(camSid), JSON.stringify(kid));
    }
    const publishedAt = log.findIndex((c) => c.name === 'setCameraEnabled');
    const allowAllAfter = plans.filter((c) => log.indexOf(c) > publishedAt && c.args[0] === true);
    assert.deepEqual(allowAllAfter, [], 'no allow-all once the camera is out');
  });

  it('the real SDK against a refusing address ends failed', async (t) => {
    const srv = createServer();
    await new Promise((ok) => srv.listen(0, '127.0.0.1', ok));
    const { port } = srv.address();
    await new Promise((ok) => srv.close(ok));
    const page = await open(t, { realSdk: '', url: `ws://127.0.0.1:${port}` });
    await until(page, 'data-state', 'failed', 30_000);
    assert.equal(await page.locator('figure').count(), 0);
  });
});

describe('the release bundle', () => {
  it('carries none of the fake room', async () => {
    const { build } = await import('vite');
    const dir = mkdtempSync(join(tmpdir(), 'release-'));
    try {
      await build({ root: REPO, configFile: join(REPO, 'vite.config.ts'), logLevel: 'error', build: { outDir: dir, emptyOutDir: true } });
      const text = readdirSync(join(dir, 'assets'))
        .filter((f) => f.endsWith('.js'))
        .map((f) => readFileSync(join(dir, 'assets', f), 'utf8'))
        .join('\n');
      for (const mark of ['no such command', 'could not reach the media server', '/__test/media', 'realSdk']) {
        assert.ok(!text.includes(mark), `the release bundle holds "${mark}"`);
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
