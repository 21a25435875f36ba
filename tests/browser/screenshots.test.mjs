// Every screen a student meets, photographed in Debian's Chromium against the
// test school server and compared with its reference in
// tests/browser/screenshots/ (see lib/shots.mjs for the tolerance). The
// school's clock and the page's start at one fixed school morning, the page
// runs in the school's time zone with reduced motion and the pointer out of
// the way, and what a fake device draws (the camera's picture, the
// microphone's level) is left out.
//   node --test tests/browser/screenshots.test.mjs
//   UPDATE_SCREENSHOTS=1 node --test tests/browser/screenshots.test.mjs   (writes the references)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { startAppServer } from './lib/app-server.mjs';
import { newContext } from './lib/context.mjs';
import { closeLab, openLab } from './lib/lab.mjs';
import { REPO } from './lib/lab-server.mjs';
import { JOURNEYS } from './lib/screens.mjs';
import { SCHOOL_MORNING, UPDATE, compareShot, shoot } from './lib/shots.mjs';
import { launchStudentBrowser } from './lib/student.mjs';

const REFS = join(REPO, 'tests/browser/screenshots');

const WINDOWS = [
  [1366, 768],
  [1024, 640],
];

let app;
let browser;
before(async () => {
  app = await startAppServer();
  browser = await launchStudentBrowser();
});
after(async () => {
  await browser?.close();
  await app?.close();
  await closeLab();
});

/** A context in the school's zone and language, with reduced motion and the fake devices allowed. */
const schoolContext = (width, height) =>
  newContext(browser, {
    viewport: { width, height },
    permissions: ['microphone', 'camera'],
    timezoneId: 'Asia/Ho_Chi_Minh',
    locale: 'vi-VN',
    reducedMotion: 'reduce',
  });

describe('every screen against its reference', () => {
  for (const [width, height] of WINDOWS) {
    const size = `${width}x${height}`;
    for (const journey of JOURNEYS) {
      it(`${journey.name}, ${width} × ${height}`, async (t) => {
        await app.control('reset', { now: SCHOOL_MORNING });
        const ctx = await schoolContext(width, height);
        t.after(() => ctx.close());
        const first = await ctx.newPage();
        await first.clock.install({ time: SCHOOL_MORNING });
        const faults = [];
        let shots = 0;
        const stop = async (name, _root, { page = first, still = false } = {}) => {
          shots++;
          const fault = await shoot(page, join(REFS, size), name, { still });
          if (fault) faults.push(fault);
        };
        // A tab the journey opens keeps the same clock.
        ctx.on('page', (p) => void p.clock.install({ time: SCHOOL_MORNING }).catch(() => undefined));
        await journey.walk({ page: first, app, stop });
        assert.ok(shots > 0);
        assert.deepEqual(faults, []);
      });
    }

    it(`the boot cover and its fallback, ${width} × ${height}`, async (t) => {
      const ctx = await schoolContext(width, height);
      t.after(() => ctx.close());
      const page = await ctx.newPage();
      // The page's scripts do not load, so the cover stays until the fallback's time.
      await page.clock.install({ time: SCHOOL_MORNING });
      await page.clock.pauseAt(SCHOOL_MORNING + 1_000);
      await app.control('bundle', { broken: 'load' });
      t.after(() => app.control('bundle', { broken: null }));
      await page.goto(`${app.url}/`);
      await page.locator('#boot-cover').waitFor();
      const faults = [await shoot(page, join(REFS, size), 'boot cover', { cover: true })];
      await page.clock.runFor(15_000);
      await page.locator('#boot-fallback').waitFor();
      faults.push(await shoot(page, join(REFS, size), 'boot fallback', { cover: true }));
      assert.deepEqual(faults.filter(Boolean), []);
    });

    it(`the update banner in its states, ${width} × ${height}`, async (t) => {
      const faults = [];
      for (const state of ['available', 'downloading', 'error', 'forced']) {
        const page = await openLab(t, 'update', { viewport: { width, height }, query: { state } });
        await page.locator('[data-update]').waitFor();
        faults.push(await shoot(page, join(REFS, size), `update banner ${state}`));
      }
      assert.deepEqual(faults.filter(Boolean), []);
    });
  }
});

describe('the compare', { skip: UPDATE && 'writing the references' }, () => {
  /** A 100 × 100 grey PNG with `n` pixels of the first rows set to `rgb`. */
  const picture = (n = 0, rgb = [0, 0, 0]) => {
    const png = new PNG({ width: 100, height: 100 });
    for (let i = 0; i < 100 * 100; i++) png.data.set(i < n ? [...rgb, 255] : [200, 200, 200, 255], i * 4);
    return PNG.sync.write(png);
  };
  for (const [what, shot, holds] of [
    ['the same pixels', picture(), true],
    ['a few pixels a shade off (anti-aliasing)', picture(100, [205, 200, 198]), true],
    ['a few pixels of another colour, within the share', picture(20), true],
    ['a block of another colour', picture(300), false],
  ]) {
    it(`${what}: ${holds ? 'holds' : 'fails, with the shot and the diff written'}`, (t) => {
      const dir = mkdtempSync(join(tmpdir(), 'shot-ref-'));
      t.after(() => rmSync(dir, { recursive: true, force: true }));
      const ref = join(dir, `compare-${what.replace(/\W+/g, '-')}.png`);
      writeFileSync(ref, picture());
      const out = join(dir, 'out');
      const fault = compareShot(shot, ref, { outDir: out });
      if (holds) return assert.equal(fault, null);
      assert.match(fault, /300 pixels \(3\.00 %\) differ/);
      const files = fault.match(/\S+\.(actual|diff)\.png/g);
      assert.equal(files.length, 2);
      for (const file of files) assert.ok(existsSync(file) && file.startsWith(out), file);
    });
  }
});
