// The media test page (vite.media-fake.config.ts: the media layer over the
// in-page fake room) served by a test school server in test mode, whose
// media control scripts the page's room. One build and one server per suite.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { REPO } from './lab-server.mjs';

export const PAGE = '/tests/browser/media/room.html';

export async function buildMediaPage() {
  const dir = mkdtempSync(join(tmpdir(), 'media-page-'));
  const { build } = await import('vite');
  await build({ root: REPO, configFile: join(REPO, 'vite.media-fake.config.ts'), logLevel: 'error', build: { outDir: dir, emptyOutDir: true } });
  return dir;
}

export async function startMediaServer() {
  const dir = await buildMediaPage();
  const args = ['--import', 'tsx', 'test-server/src/main.ts', '--port', '0', '--quiet', '--test-mode', '--app', dir];
  const child = spawn(process.execPath, args, { cwd: REPO, stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const url = await new Promise((ok, fail) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) ok(m[1]);
    });
    child.once('exit', (code) => fail(new Error(`the test school server exited (${code}): ${err}`)));
  }).catch((e) => {
    rmSync(dir, { recursive: true, force: true });
    throw e;
  });
  const post = async (what, body) => {
    const res = await fetch(`${url}/__test/media/${what}`, { method: 'POST', body: JSON.stringify(body) });
    if (!res.ok) throw new Error(`/__test/media/${what}: ${res.status} ${await res.text()}`);
    return res.json();
  };
  return {
    url,
    /** Runs one command in the room of `token`; gives that room's answer. */
    send: async (token, cmd) => (await post('send', { token, cmd }))[0],
    close: async () => {
      const gone = new Promise((ok) => child.once('exit', ok));
      child.kill('SIGTERM');
      await gone;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
