// The update banner end to end: the per-user install of N shows N+1 offered
// by the test school server, a failed signature turns into the error with its
// retry, and the retry downloads with real progress, installs and restarts
// into N+1, where nothing is offered any more.
//   bash scripts/with-xvfb.sh node --test tests/e2e/app/update-banner.test.mjs
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { CLIENT_PATH, freshHome, startClient, waitFor } from '../lib/shell.mjs';
import { NEXT_CLIENT, PACKAGING, UPDATE_KEY, controlRequest, installPerUser, releaseArchive, startUpdateServer } from '../lib/updates.mjs';

// Every state the banner draws, noted in the page as it changes, so none is
// missed between two polls of the harness.
const RECORDER = `
  if (window.__updateSeen) return true;
  const seen = (window.__updateSeen = []);
  const note = () => {
    const el = document.querySelector('[data-update]');
    const bar = el && el.querySelector('progress');
    const shot = el
      ? {
          view: el.dataset.update,
          title: el.querySelector('.kit-alert-title, .update-dialog-title')?.textContent ?? null,
          bar: bar ? (bar.hasAttribute('value') ? Number(bar.getAttribute('value')) : 'indeterminate') : null,
          buttons: [...el.querySelectorAll('button')].map((b) => b.textContent),
        }
      : { view: 'hidden' };
    if (JSON.stringify(seen.at(-1)) !== JSON.stringify(shot)) seen.push(shot);
  };
  new MutationObserver(note).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  note();
  return true;
`;
const PAGE_READY = 'return document.readyState === "complete" && !!window.__WEFT_IPC__ && location.origin';
const SEEN = 'return window.__updateSeen';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const BANNER = `
  const el = document.querySelector('[data-update]');
  return el && { view: el.dataset.update, region: el.getAttribute('aria-label'), text: el.textContent, buttons: [...el.querySelectorAll('button')].map((b) => b.textContent) };
`;
const press = (label) => `
  const b = [...document.querySelectorAll('[data-update] button')].find((x) => x.textContent === ${JSON.stringify(label)});
  if (!b) return false;
  b.click();
  return true;
`;

describe('the update banner of the per-user install', () => {
  let server, client, next, installed;
  const home = freshHome();
  const socket = join(home.root, 'control.sock');

  before(async () => {
    for (const f of [CLIENT_PATH, NEXT_CLIENT, UPDATE_KEY, join(PACKAGING, 'install.sh')])
      if (!existsSync(f)) throw new Error(`${f} is missing: build a test build of the client first`);
    server = await startUpdateServer();
    const releases = join(home.root, 'releases');
    mkdirSync(releases);
    installed = installPerUser(home, releaseArchive(releases, CLIENT_PATH, '1.0.0'));
    next = releaseArchive(releases, NEXT_CLIENT, '1.0.1');
    // Offered from the first scheduled check on, with a signature that fails.
    await server.control({ version: '1.0.1', archivePath: next, signature: 'flipped' });
    client = await startClient(null, { home, client: installed });
    await waitFor(() => client.evaluate(PAGE_READY), { what: 'the page with its IPC' });
    await client.evaluate(RECORDER);
  });
  after(async () => {
    await client?.stop();
    await server?.close();
  });

  it('offers N+1, shows a bad signature with its retry, and installs on the retry with progress', async () => {
    const offer = await waitFor(() => client.evaluate(BANNER), { timeout: 40_000, what: 'the first scheduled check to offer N+1' });
    assert.deepEqual(offer, {
      view: 'available',
      region: 'Cập nhật ứng dụng',
      text: 'Đã có bản 1.0.1Cập nhật mất khoảng một phút, ứng dụng sẽ tự mở lại.Cập nhậtĐể sau',
      buttons: ['Cập nhật', 'Để sau'],
    });

    assert.equal(await client.evaluate(press('Cập nhật')), true);
    const failed = await waitFor(async () => {
      const b = await client.evaluate(BANNER);
      return b?.view === 'error' && b;
    }, { timeout: 60_000, what: 'the signature failure' });
    assert.match(failed.text, /^Chưa cập nhật được vì bản cập nhật này chưa dùng được\./);
    assert.deepEqual(failed.buttons, ['Thử lại', 'Để sau']);

    // A good archive, slow enough for the progress to be seen step by step.
    await server.control({ version: '1.0.1', archivePath: next, slowMs: 25, chunkBytes: 128 * 1024 });
    assert.equal(await client.evaluate(press('Thử lại')), true);
    // Read until the process goes: "done" shows for under a second before the restart.
    let seen = [];
    for (;;) {
      try {
        seen = await client.evaluate(SEEN);
      } catch (e) {
        if (e.fatal || client.exitStatus) break;
      }
      if (client.exitStatus) break;
      await sleep(40);
    }
    const exit = await client.waitForExit(120_000);
    assert.deepEqual(exit, { code: 0, signal: null }, client.diagnostics());
    assert.ok(readFileSync(installed).equals(readFileSync(NEXT_CLIENT)), 'the install folder holds N+1');

    const retry = seen.findLastIndex((s) => s.view === 'error');
    const retried = seen.slice(retry + 1);
    const views = retried.map((s) => s.view).filter((v, i, a) => v !== a[i - 1]);
    assert.deepEqual(views, ['downloading', 'installing', 'done'], JSON.stringify(seen));
    const percents = retried.filter((s) => s.view === 'downloading' && typeof s.bar === 'number').map((s) => s.bar);
    assert.ok(percents.filter((p) => p > 0 && p < 100).length >= 3, `progress in steps: ${percents}`);
    assert.deepEqual(percents, [...percents].sort((a, b) => a - b), 'progress only grows');
    for (const s of retried.filter((x) => x.view === 'downloading' && typeof x.bar === 'number' && x.bar > 0)) {
      assert.equal(s.title, `Đang tải bản cập nhật… ${s.bar}%`);
      assert.deepEqual(s.buttons, []);
    }
    assert.deepEqual(retried.at(-1), { view: 'done', title: 'Đã cài xong bản 1.0.1 — ứng dụng đang mở lại…', bar: 100, buttons: [] });
    assert.ok(retried.some((s) => s.view === 'installing' && s.title === 'Đang cài bản 1.0.1…' && s.bar === 100));

    // The restarted N+1 finds nothing newer and shows nothing.
    const log = join(home.env.XDG_STATE_HOME, 'vn.moravine.edu.student', 'logs', 'capnhat.log');
    await waitFor(() => readFileSync(log, 'utf8').trim().endsWith('CHECK_RESULT no update, current=1.0.1'), {
      timeout: 60_000,
      what: "the restarted client's first scheduled check",
    });
    assert.equal(await controlRequest(socket, 'eval', { script: BANNER }), null);
  });
});
