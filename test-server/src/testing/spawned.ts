// A test-mode server in a process of its own, for test files whose
// environment cannot load the server itself (jsdom replaces the globals the
// server reads its schema file with). Imports nothing of the server.

import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export interface SpawnedServer {
  url: string;
  close(): Promise<void>;
}

// From the text of the address: a URL object here would be the page's.
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

export function spawnTestServer(): Promise<SpawnedServer> {
  const child = spawn(process.execPath, ['--import', 'tsx', 'test-server/src/main.ts', '--port', '0', '--test-mode', '--quiet'], {
    cwd: ROOT,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exited = new Promise<void>((ok) => child.once('exit', () => ok()));
  return new Promise((ok, fail) => {
    let out = '';
    let err = '';
    child.stderr.on('data', (d) => (err += String(d)));
    child.stdout.on('data', (d) => {
      out += String(d);
      const url = /listening on (http:\/\/\S+)/.exec(out)?.[1];
      if (url) ok({ url, close: () => (child.kill('SIGTERM'), exited) });
    });
    child.once('exit', (code) => fail(new Error(`test school server ended (${code}) before listening: ${err}`)));
  });
}
