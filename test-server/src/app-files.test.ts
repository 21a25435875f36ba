// The front end served to a plain browser, whole and broken.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import { BROKEN_RUN_SCRIPT } from './app-files';
import { startSchoolServer, type SchoolServer } from './server';
import { control } from './testing/harness';
import { useTestServer } from './testing/use-server';

const dist = mkdtempSync(join(tmpdir(), 'app-files-'));
mkdirSync(join(dist, 'assets'));
writeFileSync(
  join(dist, 'index.html'),
  '<!doctype html><style nonce="__WEFT_STYLE_NONCE__"></style><script type="module" src="/assets/index-a1.js"></script><script src="/boot-check.js"></script><div id="app"></div>',
);
writeFileSync(join(dist, 'assets', 'index-a1.js'), 'export const ok = 1;\n');
writeFileSync(join(dist, 'assets', 'index-a1.css'), 'body{}');
writeFileSync(join(dist, 'boot-check.js'), 'void 0;\n');
writeFileSync(join(tmpdir(), 'outside-the-app.txt'), 'secret');
afterAll(() => {
  rmSync(dist, { recursive: true, force: true });
  rmSync(join(tmpdir(), 'outside-the-app.txt'), { force: true });
});

let server: SchoolServer;
useTestServer((s) => (server = s), { app: dist });

/** A raw request, so that a path is sent exactly as written. */
function get(path: string, headers: Record<string, string> = {}): Promise<{ status: number; type: string; body: string }> {
  const { port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, headers }, (res) => {
      let body = '';
      res.on('data', (d: Buffer) => (body += d.toString()));
      res.on('end', () => resolve({ status: res.statusCode!, type: String(res.headers['content-type'] ?? ''), body }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the served front end', () => {
  it.each([
    ['/', 200, 'text/html'],
    ['/lop/sub-toan-3a/kiem-tra', 200, 'text/html'],
    ['/l/toan-3a?x=1', 200, 'text/html'],
    ['/assets/index-a1.js', 200, 'text/javascript'],
    ['/assets/index-a1.css', 200, 'text/css'],
    ['/boot-check.js', 200, 'text/javascript'],
    ['/assets/index-gone.js', 404, 'text/plain'],
    ['/../outside-the-app.txt', 404, 'text/plain'],
    ['/%2e%2e/outside-the-app.txt', 404, 'text/plain'],
    ['/edu/no-such-route', 404, 'text/plain'],
  ])('%s: %i %s', async (path, status, type) => {
    const a = await get(path);
    expect([a.status, a.type.split(';')[0]]).toEqual([status, type]);
    expect(a.body).not.toContain('secret');
  });

  it('fills the nonce placeholders of the page', async () => {
    const page = (await get('/')).body;
    expect(page).not.toContain('__WEFT_');
    expect(page).toMatch(/nonce="[A-Za-z0-9+/=]{20,}"/);
  });

  it('lets the page it serves call the school from its own origin, and no other', async () => {
    const call = (origin: string) =>
      fetch(`${server.url}/edu/graphql`, { method: 'POST', headers: { Origin: origin, 'Content-Type': 'application/json' }, body: '{"query":"{ signedOutReason }"}' });
    expect((await call(server.url)).status).toBe(200);
    expect((await call(server.url.replace('127.0.0.1', 'localhost'))).status).toBe(200);
    expect((await call('http://127.0.0.1:9')).status).toBe(403);
  });
});

describe('a broken bundle', () => {
  it.each([
    ['load', 503, ''],
    ['run', 200, BROKEN_RUN_SCRIPT],
  ] as const)('%s: spoils only the application scripts, the page and its boot check stay whole', async (mode, status, body) => {
    expect(await control(server, 'bundle', { broken: mode })).toEqual({ broken: mode });
    const script = await get('/assets/index-a1.js');
    expect(script.status).toBe(status);
    if (body) expect(script.body).toBe(body);
    expect(script.body).not.toContain('export const ok');
    for (const path of ['/', '/lop/sub-toan-3a', '/boot-check.js', '/assets/index-a1.css']) expect((await get(path)).status).toBe(200);
  });

  it('is mended by the control route and by a reset', async () => {
    await control(server, 'bundle', { broken: true });
    expect((await get('/assets/index-a1.js')).status).toBe(503);
    await control(server, 'reset', {});
    expect(await control(server, 'bundle')).toEqual({ broken: null });
    expect((await get('/assets/index-a1.js')).status).toBe(200);
  });

  it('refuses an unknown mode', async () => {
    const res = await fetch(`${server.url}/__test/bundle`, { method: 'POST', body: JSON.stringify({ broken: 'slow' }) });
    expect(res.status).toBe(400);
  });

  it('needs a front end to break', async () => {
    await expect(startSchoolServer({ port: 0, brokenBundle: 'load' })).rejects.toThrow(/front end/);
  });

  it('is a switch of the command line', async () => {
    const root = fileURLToPath(new URL('../..', import.meta.url));
    const args = ['--import', 'tsx', 'test-server/src/main.ts', '--port', '0', '--quiet', '--broken-bundle', '--app', dist];
    const child = spawn(process.execPath, args, { cwd: root, stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      const line = await new Promise<string>((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (d: Buffer) => {
          out += d.toString();
          if (out.includes('\n')) resolve(out);
        });
        child.once('exit', (code) => reject(new Error(`exited ${code}: ${out}`)));
      });
      expect(line).toContain('broken bundle: load');
      const url = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line)![1]!;
      expect((await fetch(`${url}/assets/index-a1.js`)).status).toBe(503);
      expect((await fetch(`${url}/`)).status).toBe(200);
    } finally {
      child.kill('SIGTERM');
    }
  }, 30_000);
});
