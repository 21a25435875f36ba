// Focus monitoring with a second X screen on the display (a second monitor
// run as a screen of its own, not as a part of the first screen). The whole
// suite runs on one display of one screen: there this file runs itself
// again under scripts/with-xvfb.sh with WITH_XVFB_SCREENS=2.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { changes, run, startLocked } from '../lib/focus-monitoring.mjs';
import { waitFor } from '../lib/shell.mjs';

const here = fileURLToPath(import.meta.url);
const repo = join(dirname(here), '../../..');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const QUIET_MS = 2_500;

const screens = Number((await run('xdpyinfo', [])).match(/number of screens:\s+(\d+)/)?.[1] ?? 0);

// Runs this file on a display of its own with two screens; its report is
// the message when it fails.
function onTwoScreens() {
  return new Promise((ok, fail) => {
    const env = { ...process.env, WITH_XVFB_SCREENS: '2' };
    // The runner of this file talks to its own children through this: the
    // inner run must report to its own console.
    delete env.NODE_TEST_CONTEXT;
    const child = spawn('bash', [join(repo, 'scripts/with-xvfb.sh'), process.execPath, '--test', '--test-reporter=tap', here], {
      cwd: repo,
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    child.on('error', fail);
    child.on('exit', (code) => ok({ code, out }));
  });
}

if (screens < 2) {
  describe('focus monitoring with a second X screen', () => {
    it('passes on a display with two X screens', async () => {
      const { code, out } = await onTwoScreens();
      assert.equal(code, 0, out);
      assert.match(out, /^# pass [1-9]/m, out);
      assert.match(out, /^# fail 0$/m, out);
    });
  });
} else {
  describe('focus monitoring with a second X screen', () => {
    it('a second X screen at lock time gives one "screens" with both counted', async (t) => {
      const { client } = await startLocked(t);
      await waitFor(async () => (await changes(client)).some((c) => c.type === 'screens'), { what: 'a "screens"' });
      await sleep(QUIET_MS);
      assert.deepEqual(await changes(client), [{ type: 'screens', count: 2 }]);
    });

    it('a monitor set up by hand on the first screen counts beside the second screen', async (t) => {
      await run('xrandr', ['--setmonitor', 'moravine-second', '960/254x1080/286+960+0', 'none']);
      t.after(() => run('xrandr', ['--delmonitor', 'moravine-second']).catch(() => {}));
      const { client } = await startLocked(t);
      await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "screens"' });
      assert.deepEqual(await changes(client), [{ type: 'screens', count: 3 }]);
    });
  });
}
