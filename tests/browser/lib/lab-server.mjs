// Builds the kit lab (vite.lab.config.ts) and serves it on 127.0.0.1 under a
// page policy, the way the client serves its entry page: every HTML answer
// gets fresh nonces in place of the placeholders, the same ones in its
// Content-Security-Policy header. Shared by the Chromium suite and the run in
// the Linux window.
import { randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

const SCRIPT_NONCE = '__WEFT_SCRIPT_NONCE__';
const STYLE_NONCE = '__WEFT_STYLE_NONCE__';

// A policy as strict as the client's where it matters here: styles only from
// files and nonce'd blocks (a nonce voids 'unsafe-inline'), no inline script.
export const STRICT_POLICY =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: blob:; font-src 'self' data:";

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.json': 'application/json',
  '.map': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Builds the lab into a fresh temporary folder and returns it; `remove()`
// deletes it.
export async function buildLab() {
  const { build } = await import('vite');
  const outDir = mkdtempSync(join(tmpdir(), 'kit-lab-'));
  await build({
    root: REPO,
    configFile: join(REPO, 'vite.lab.config.ts'),
    logLevel: 'error',
    build: { outDir, emptyOutDir: true, sourcemap: false },
  });
  if (!existsSync(join(outDir, 'lab.html'))) throw new Error(`the lab build wrote no lab.html into ${outDir}`);
  return { dir: outDir, remove: () => rmSync(outDir, { recursive: true, force: true }) };
}

// `policy` with fresh nonces: any nonce sources it had are dropped, and the
// given ones are added to script-src and style-src (the directive is made
// when missing).
export function withNonces(policy, { script, style }) {
  const directives = policy
    .split(';')
    .map((d) => d.trim())
    .filter(Boolean)
    .map((d) => d.split(/\s+/).filter((s) => !/^'nonce-/.test(s)));
  const add = (name, source) => {
    let d = directives.find((x) => x[0] === name);
    if (!d) directives.push((d = [name]));
    d.push(`'nonce-${source}'`);
  };
  add('script-src', script);
  add('style-src', style);
  return directives.map((d) => d.join(' ')).join('; ');
}

const nonce = () => BigInt('0x' + randomBytes(16).toString('hex')).toString(10);

/**
 * Makes the context's HTML answers from the app carry the client's kind of
 * policy, with the nonce the server wrote into the page and the app's
 * realtime socket allowed.
 */
export function routeStrictPolicy(context, appUrl) {
  return context.route('**/*', async (route) => {
    if (route.request().resourceType() !== 'document') return route.continue();
    const response = await route.fetch();
    const body = await response.text();
    const nonce = /nonce="([^"]+)"/.exec(body)?.[1] ?? 'none';
    const policy = `${withNonces(STRICT_POLICY, { script: nonce, style: nonce })}; connect-src 'self' ${appUrl.replace('http', 'ws')}`;
    await route.fulfill({ response, body, headers: { ...response.headers(), 'content-security-policy': policy } });
  });
}

// Serves `dir` on 127.0.0.1 (a free port) under `policy`. Returns
// { url, close }; `url` ends with a slash.
export async function serveLab(dir, { policy = STRICT_POLICY } = {}) {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'lab.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const type = TYPES[extname(file)] ?? 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache' };
    let body = readFileSync(file);
    if (extname(file) === '.html') {
      const n = { script: nonce(), style: nonce() };
      body = body.toString('utf8').replaceAll(SCRIPT_NONCE, n.script).replaceAll(STYLE_NONCE, n.style);
      headers['Content-Security-Policy'] = withNonces(policy, n);
    }
    res.writeHead(200, headers).end(body);
  });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', ok);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () =>
      new Promise((ok) => {
        server.closeAllConnections();
        server.close(() => ok());
      }),
  };
}
