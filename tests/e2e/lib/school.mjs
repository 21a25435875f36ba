// The local test school server on the address the client is built against
// (127.0.0.1:58081 unless the build says otherwise), for suites that need the
// client's screens past the boot. One that already answers there is used as
// it is and left running.
import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from './shell.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const SCHOOL_PORT = Number(process.env.MORAVINE_SCHOOL_PORT ?? 58081);

const healthy = (url) =>
  fetch(`${url}/healthz`)
    .then((r) => r.ok)
    .catch(() => false);

// `testMode` opens the control API under /__test (reset, faults, the teacher's actions);
// `origins` are more page origins it answers.
export async function startSchool(t, { port = SCHOOL_PORT, testMode = false, origins = [] } = {}) {
  const url = `http://127.0.0.1:${port}`;
  if (await healthy(url)) return { url, close: async () => {} };
  const child = spawn(process.execPath, ['--import', 'tsx', 'test-server/src/main.ts', '--port', String(port), '--quiet', ...(testMode ? ['--test-mode'] : []), ...origins.flatMap((o) => ['--origin', o])], {
    cwd: repo,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((ok) => child.once('exit', ok));
  const close = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await exited;
  };
  try {
    await waitFor(
      () => {
        if (child.exitCode !== null) throw Object.assign(new Error(`the test school server exited: ${err}`), { fatal: true });
        return healthy(url);
      },
      { timeout: 20_000, interval: 100, what: `the test school server on ${url}` },
    );
  } catch (e) {
    await close();
    throw e;
  }
  if (t) t.after(close);
  return { url, close };
}

/**
 * A test-mode server on the client's address: the one already answering
 * there in test mode, or one of our own once a server of another suite that
 * is not in test mode has gone (suites share the port). Answers its close.
 */
export async function startTestModeSchool({ port = SCHOOL_PORT } = {}) {
  const url = `http://127.0.0.1:${port}`;
  const answers = (path) =>
    fetch(`${url}${path}`)
      .then((r) => r.ok)
      .catch(() => false);
  await waitFor(async () => !(await answers('/healthz')) || (await answers('/__test/clock')), {
    what: `the school server on ${url} that is not in test mode to end`,
    timeout: 60_000,
    interval: 250,
  });
  if (await answers('/healthz')) return async () => {};
  const { close } = await startSchool(null, { port, testMode: true });
  return close;
}
