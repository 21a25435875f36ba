// One Chromium (Debian's, through playwright-core) and one lab build for the
// whole suite; each test gets a fresh browser context (its own storage) on
// one section of the lab page.
import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { buildLab, serveLab } from './lab-server.mjs';
import { newContext } from './context.mjs';

export const CHROMIUM_PATH = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

// How long any one wait on a lab page may take before it fails.
export const LAB_WAIT_MS = 120_000;

let started = null;

async function start() {
  // A missing browser is a failure of the run, never a skip.
  if (!existsSync(CHROMIUM_PATH)) {
    throw new Error(`no Chromium at ${CHROMIUM_PATH}: install Debian's chromium (listed in scripts/apt-packages.txt) or set CHROMIUM_PATH`);
  }
  const build = await buildLab();
  let server = null;
  try {
    server = await serveLab(build.dir);
    const browser = await chromium.launch({
      executablePath: CHROMIUM_PATH,
      headless: true,
      // Chromium refuses its sandbox to root (CI containers).
      chromiumSandbox: process.getuid?.() !== 0,
    });
    return { build, server, browser };
  } catch (e) {
    await server?.close();
    build.remove();
    throw e;
  }
}

export function lab() {
  started ??= start();
  return started;
}

export async function closeLab() {
  if (!started) return;
  const s = await started.catch(() => null);
  started = null;
  if (!s) return;
  await s.browser.close();
  await s.server.close();
  s.build.remove();
}

// Opens `lab.html?only=<section>` (the whole lab for a null section) in a
// fresh context, closed when the test ends. `page.problems` collects page errors and console errors (a blocked
// style or script shows there).
export async function openLab(t, section, { viewport = { width: 1280, height: 800 }, query = {} } = {}) {
  const { browser, server } = await lab();
  const context = await newContext(browser, { viewport, reducedMotion: 'reduce' });
  t.after(() => context.close());
  // Every wait of the lab tests is for a condition and ends when it holds;
  // the bound only ends one that never will, however busy the machine.
  context.setDefaultTimeout(LAB_WAIT_MS);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.problems = problems;
  const params = new URLSearchParams({ ...(section ? { only: section } : {}), ...query });
  await page.goto(`${server.url}lab.html?${params}`);
  // The whole lab is a big page: a busy machine can take long to show it.
  await page.waitForSelector(section ? `[data-lab-section="${section}"]` : '[data-lab-section]');
  // The faces load when first used: a bubble measured in the stand-in face
  // would be placed for a width it no longer has once Nunito arrives.
  await page.evaluate(() => Promise.all(['400', '700', '800'].map((w) => document.fonts.load(`${w} 16px Nunito`, 'Aă'))));
  return page;
}

// The page's box of `selector` as { left, top, right, bottom, width, height }.
export function rectOf(page, selector) {
  return page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });
}

export const activeInfo = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    return a ? { id: a.id, text: (a.textContent ?? '').trim(), label: a.getAttribute('aria-label') } : null;
  });

// Tests of a group run side by side, each in its own context.
export const SIDE_BY_SIDE = { concurrency: 4 };
