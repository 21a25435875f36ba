// The student front end built against a test school server that serves it
// to a plain browser (`--app`), as the client serves it to its window. The
// build is made after the server starts, so its API address is that server.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { REPO } from './lab-server.mjs';

/** A test school server in test mode on a free port, with more command-line arguments: `{url, child}`. */
export function startTestSchool(more) {
  const args = ['--import', 'tsx', 'test-server/src/main.ts', '--port', '0', '--quiet', '--test-mode', ...more];
  const child = spawn(process.execPath, args, { cwd: REPO, stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  return new Promise((ok, fail) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) ok({ url: m[1], child });
    });
    child.once('exit', (code) => fail(new Error(`the test school server exited (${code}): ${err}`)));
  });
}

const startServer = (dir) => startTestSchool(['--app', dir]);

// The build's media room: the SDK's, or (fakeRoom) the in-page fake room
// that the test school server's media control scripts.
const FAKE_ROOM = [{ find: /^\.\/room-factory(\.ts)?$/, replacement: join(REPO, 'packages/classroom-kit/src/livekit/room-fake-media.ts') }];

/** `env(url)`: more build settings, given the server's address. */
export async function startAppServer({ fakeRoom = false, env: more } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'app-dist-'));
  let server = null;
  try {
    server = await startServer(dir);
    const { build } = await import('vite');
    const env = { VITE_API_URL: `${server.url}/edu/graphql`, VITE_RT_URL: `${server.url.replace('http', 'ws')}/edu/ws`, ...more?.(server.url) };
    const before = Object.fromEntries(Object.keys(env).map((k) => [k, process.env[k]]));
    Object.assign(process.env, env);
    try {
      await build({
        root: REPO,
        configFile: join(REPO, 'vite.config.ts'),
        logLevel: 'error',
        build: { outDir: dir, emptyOutDir: true },
        ...(fakeRoom ? { resolve: { alias: FAKE_ROOM } } : {}),
      });
    } finally {
      for (const [k, v] of Object.entries(before)) {
        if (v === undefined) delete process.env[k];
        else process.env[k] = v;
      }
    }
  } catch (e) {
    server?.child.kill('SIGTERM');
    rmSync(dir, { recursive: true, force: true });
    throw e;
  }
  const control = async (what, body) => {
    const res = await fetch(`${server.url}/__test/${what}`, body ? { method: 'POST', body: JSON.stringify(body) } : undefined);
    if (!res.ok) throw new Error(`/__test/${what}: ${res.status} ${await res.text()}`);
    return res.json();
  };
  return {
    url: server.url,
    dir,
    control,
    close: async () => {
      const gone = new Promise((ok) => server.child.once('exit', ok));
      server.child.kill('SIGTERM');
      await gone;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
