// Screenshots against reference PNGs kept in the repository. A compare
// allows anti-aliasing: a pixel differs when pixelmatch's colour distance is
// above THRESHOLD, and a shot passes while at most MAX_SHARE of its pixels
// differ. UPDATE_SCREENSHOTS=1 writes the references instead; a failed
// compare leaves the actual shot and a diff beside each other in OUT_DIR.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';
import { fileURLToPath } from 'node:url';

export const UPDATE = process.env.UPDATE_SCREENSHOTS === '1';
// In the build folder, not the temporary one: the window suites' display
// wrapper removes its own temporary folder when it ends.
export const OUT_DIR = process.env.SCREENSHOT_OUT || fileURLToPath(new URL('../../../build/screenshots', import.meta.url));
export const THRESHOLD = 0.1;
export const MAX_SHARE = 0.002;

// Tuesday 10 March 2026, 10:00 in the school's time zone (UTC+7): the
// school's and the page's clocks start there.
export const SCHOOL_MORNING = Date.UTC(2026, 2, 10, 3, 0, 0);

// What a fake device paints moves on its own: the camera's picture and the
// level meters are left out (the tile's own background shows). Hidden, not
// masked: a mask is painted over everything, a dialog above them too.
const HIDE_MOVING = 'video, .dc-meter, .dc-bars, .kit-tile-mic { visibility: hidden !important; }';

/** The PNG of a data URL a page handed back. */
export const decodeDataUrl = (dataUrl) => PNG.sync.read(Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64'));

/**
 * How many pixels of `png` differ from the reference `<dir>/<name>.png` at
 * pixelmatch's `threshold`. A missing reference (every one when `update`) is
 * written from `png` instead and counts 0.
 */
export function pixelsOffReference(dir, name, png, { update = false, threshold = THRESHOLD } = {}) {
  const file = join(dir, `${name}.png`);
  if (update || !existsSync(file)) {
    mkdirSync(dir, { recursive: true });
    writeFileSync(file, PNG.sync.write(png));
    return 0;
  }
  const want = PNG.sync.read(readFileSync(file));
  assert.equal(`${png.width}x${png.height}`, `${want.width}x${want.height}`, `${name}: size`);
  return pixelmatch(png.data, want.data, null, png.width, png.height, { threshold });
}

/** A file name of ASCII words for a stop's name. */
export const slug = (name) =>
  name
    .toLowerCase()
    .normalize('NFD')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');

/**
 * Compares a PNG with the reference at `ref` (or writes it when updating);
 * gives null when it holds, else what differs with the files written.
 */
export function compareShot(png, ref, { threshold = THRESHOLD, maxShare = MAX_SHARE, outDir = OUT_DIR } = {}) {
  if (UPDATE) {
    mkdirSync(dirname(ref), { recursive: true });
    writeFileSync(ref, png);
    return null;
  }
  const name = ref.split('/').pop().replace(/\.png$/, '');
  const keep = (what, bytes) => {
    mkdirSync(outDir, { recursive: true });
    const file = join(outDir, `${name}.${what}.png`);
    writeFileSync(file, bytes);
    return file;
  };
  if (!existsSync(ref)) return `no reference ${ref} (run with UPDATE_SCREENSHOTS=1 to write it); the shot: ${keep('actual', png)}`;
  const got = PNG.sync.read(png);
  const want = PNG.sync.read(readFileSync(ref));
  if (got.width !== want.width || got.height !== want.height) {
    return `${name}: ${got.width} × ${got.height}, the reference ${want.width} × ${want.height}; the shot: ${keep('actual', png)}`;
  }
  const diff = new PNG({ width: got.width, height: got.height });
  const n = pixelmatch(got.data, want.data, diff.data, got.width, got.height, { threshold });
  const share = n / (got.width * got.height);
  if (share <= maxShare) return null;
  return `${name}: ${n} pixels (${(share * 100).toFixed(2)} %) differ from ${ref}; the shot: ${keep('actual', png)}, the diff: ${keep('diff', PNG.sync.write(diff))}`;
}

/** Waits until the page's faces and pictures are in, every animation with an end is over and two frames are painted. */
async function steady(page, { cover = false } = {}) {
  // The cover is shot with the page's clock held, where no frame or timer runs.
  if (cover) return page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.locator('#boot-cover').waitFor({ state: 'detached' });
  // Reduced motion leaves only the slow spinners running (a view transition ends too).
  await page.waitForFunction(
    () =>
      document.fonts.status === 'loaded' &&
      [...document.images].every((i) => i.complete) &&
      document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity),
  );
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
}

/** Stops the page's clock a moment ahead of its time (which runs on while the request travels). */
async function holdClock(page) {
  for (let ahead = 50; ; ahead *= 2) {
    try {
      return await page.clock.pauseAt(await page.evaluate((ms) => Date.now() + ms, ahead));
    } catch (e) {
      if (!/to the past/.test(String(e)) || ahead > 5_000) throw e;
    }
  }
}

/**
 * Photographs the whole page as it stands and compares it with
 * `dir/<name>.png`; gives what differs, or null. `still`: the page's clock
 * (installed by the caller) is held for the shot, for what leaves on a timer;
 * `cover`: the boot cover is what is shown, under a held clock.
 */
export async function shoot(page, dir, name, { still = false, cover = false } = {}) {
  await page.mouse.move(0, page.viewportSize().height - 1);
  if (still) await holdClock(page);
  try {
    if (!still) await steady(page, { cover });
    const png = await page.screenshot({
      fullPage: true,
      animations: 'disabled',
      caret: 'hide',
      style: HIDE_MOVING,
    });
    return compareShot(png, join(dir, `${slug(name)}.png`));
  } finally {
    if (still) await page.clock.resume();
  }
}
