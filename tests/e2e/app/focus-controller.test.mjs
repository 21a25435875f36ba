// Focus mode end to end in the Linux window: the test school turns focus on
// for the class, the room route locks the window, leaving it makes a report
// that reaches the school (after a "try later" answer), and focus off
// unlocks again.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { startClient, waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

function windowState(xid) {
  return new Promise((ok, fail) => {
    execFile('xprop', ['-id', xid, '_NET_WM_STATE'], { timeout: 15_000 }, (err, stdout) => {
      if (err) return fail(err);
      const eq = stdout.indexOf('=');
      ok(eq < 0 ? [] : stdout.slice(eq + 1).split(',').map((a) => a.trim()).filter(Boolean));
    });
  });
}

// Another application's window, framed by the window manager.
function otherWindow(t) {
  const child = spawn('xmessage', ['-name', 'other-app', '-geometry', '400x120+200+200', 'another application'], { stdio: 'ignore' });
  const exited = new Promise((ok) => child.on('exit', ok));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await exited;
  };
  t.after(stop);
  const id = waitFor(
    async () => (await xdotool('search', '--all', '--onlyvisible', '--classname', '^other-app$').catch(() => '')).split('\n').filter(Boolean)[0],
    { what: 'the other window' },
  );
  return { id, stop };
}

const reportsOf = async (school) => (await control(school, 'focus')).reports.map((r) => [r.state, r.event, r.occurredAt !== null]);

describe('focus mode in the Linux window', () => {
  it('locks when the teacher turns focus on, reports leaving, unlocks when focus goes off', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    const xid = await windowId(client, 'Moravine Student');
    await signIn(client);

    // The class follows the class session for focus.
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return document.querySelector('main[data-placeholder]').dataset.focus === 'off'`, 'focus off at first');

    await control(school, 'focus/session', { sessionId: SESSION, focusOn: true });
    await waitFor(async () => {
      const s = await windowState(xid);
      return s.includes('_NET_WM_STATE_FULLSCREEN') && s.includes('_NET_WM_STATE_ABOVE');
    }, { what: 'the window locked (fullscreen and above)', timeout: 15_000 });
    await step(client, `return document.querySelector('main[data-placeholder]').dataset.focus === 'on'`, 'focus on in the page');
    await waitFor(async () => (await reportsOf(school)).length === 2, { what: 'LOCKING and LOCKED at the school', timeout: 15_000 });
    assert.deepEqual(await reportsOf(school), [
      ['LOCKING', null, false],
      ['LOCKED', null, true],
    ]);

    // Leaving for another window: the first try of that report is told to
    // come back later, so it stays queued and goes after the back-off.
    await control(school, 'focus/steps', { steps: ['RATE_LIMITED'] });
    const other = otherWindow(t);
    await xdotool('windowactivate', await other.id);
    await waitFor(async () => (await control(school, 'focus')).reports.length >= 3, { what: 'the leaving report at the school', timeout: 30_000 });
    await other.stop();
    await waitFor(async () => (await control(school, 'focus')).reports.length >= 4, { what: 'the return at the school', timeout: 30_000 });
    const log = await control(school, 'focus');
    assert.deepEqual(log.reports.slice(2).map((r) => [r.state, r.event, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/.test(r.occurredAt)]), [
      ['LOST', 'SWITCHED_WINDOW', true],
      ['LOCKED', 'RETURNED', true],
    ]);
    assert.deepEqual(
      log.calls.filter((c) => c.input.state === 'LOST').map((c) => c.outcome),
      ['RATE_LIMITED', 'OK'],
    );

    await control(school, 'focus/session', { sessionId: SESSION, focusOn: false });
    await waitFor(async () => !(await windowState(xid)).includes('_NET_WM_STATE_FULLSCREEN'), {
      what: 'the window unlocked',
      timeout: 15_000,
    });
    await step(client, `return document.querySelector('main[data-placeholder]').dataset.focus === 'off'`, 'focus off in the page');
    assert.equal((await control(school, 'focus')).reports.length, 4);
  });

  it('a report left in the outbox waits for a sign-in, then reaches the school', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t);
    await step(client, `return location.pathname === '/dang-nhap'`, 'the sign-in screen');
    // As an earlier run would have left it: in the plugin's outbox on disk.
    const report = { sessionId: SESSION, state: 'LOST', event: 'LEFT_APP', reason: null, occurredAt: '2026-01-05T08:00:00.000Z' };
    await client.evaluate(`return await window.__WEFT_IPC__.invoke('plugin:focus-lock|outbox_push', ${JSON.stringify({ report })}, {})`);
    // The next start finds it.
    await client.evaluate('window.before = true; location.reload(); return true;');
    await step(client, `return !window.before && location.pathname === '/dang-nhap'`, 'the sign-in screen after the reload');
    await new Promise((r) => setTimeout(r, 6_000));
    // Signed out: nothing was sent, so nothing was refused and dropped.
    assert.deepEqual((await control(school, 'focus')).calls, []);

    await signIn(client);
    await waitFor(async () => (await control(school, 'focus')).reports.length === 1, { what: 'the old report at the school', timeout: 90_000 });
    assert.deepEqual((await control(school, 'focus')).reports[0], { ...(await control(school, 'focus')).reports[0], state: 'LOST', event: 'LEFT_APP', occurredAt: report.occurredAt });
    await waitFor(async () => (await client.evaluate(`return await window.__WEFT_IPC__.invoke('plugin:focus-lock|outbox_list', {}, {})`)).length === 0, {
      what: 'the outbox emptied by the ack',
    });
  });
});
