// The built front end served to a plain browser, as the shell serves it to
// its window: files of the folder by path, the entry page for every route
// path. A broken bundle keeps the page and its boot check whole and spoils
// only the application's scripts, which is what the page's load-failure
// fallback is for.

import { randomBytes } from 'node:crypto';
import { readFile, stat } from 'node:fs/promises';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { HttpError } from './http-util';

/** `load`: the scripts answer 503; `run`: they load and throw at once. */
export type BrokenBundle = 'load' | 'run' | null;
export const BROKEN_BUNDLE_MODES = ['load', 'run'] as const;

export function brokenBundleOf(raw: unknown): BrokenBundle {
  if (raw === null || raw === false || raw === undefined) return null;
  if (raw === true) return 'load';
  if (typeof raw === 'string' && (BROKEN_BUNDLE_MODES as readonly string[]).includes(raw)) return raw as BrokenBundle;
  throw new HttpError(400, `broken bundle must be one of ${BROKEN_BUNDLE_MODES.join(', ')}, true or null`);
}

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
  '.pdf': 'application/pdf',
};

// The shell fills these per answer; here no policy header is sent, so any value works.
const NONCE_PLACEHOLDERS = ['__WEFT_SCRIPT_NONCE__', '__WEFT_STYLE_NONCE__'];

/** The application's own scripts: what a broken bundle spoils. The boot check is not one. */
export function isBundleScript(path: string): boolean {
  return path.startsWith('/assets/') && /\.m?js$/.test(path);
}

export const BROKEN_RUN_SCRIPT = 'throw new Error("broken bundle (test school server)");\n';

export class AppFiles {
  broken: BrokenBundle;

  constructor(
    readonly dir: string,
    readonly brokenAtStart: BrokenBundle = null,
  ) {
    this.broken = brokenAtStart;
  }

  async serve(req: IncomingMessage, res: ServerResponse, path: string): Promise<void> {
    if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'GET only');
    if (isBundleScript(path) && this.broken === 'load') throw new HttpError(503, 'broken bundle');
    if (isBundleScript(path) && this.broken === 'run') return this.send(req, res, 200, '.js', Buffer.from(BROKEN_RUN_SCRIPT));
    const file = await this.fileOf(path);
    if (file) return this.send(req, res, 200, extname(file), await readFile(file));
    // A missing file with an extension is a missing file; anything else is a route of the page.
    if (extname(path) !== '') throw new HttpError(404, 'no such file');
    const page = await readFile(join(this.dir, 'index.html'), 'utf8').catch(() => {
      throw new HttpError(404, `no index.html in ${this.dir}`);
    });
    const nonce = randomBytes(16).toString('base64');
    let html = page;
    for (const p of NONCE_PLACEHOLDERS) html = html.replaceAll(p, nonce);
    return this.send(req, res, 200, '.html', Buffer.from(html), 'no-cache');
  }

  private async fileOf(path: string): Promise<string | null> {
    let rel: string;
    try {
      rel = normalize(decodeURIComponent(path)).replace(/^[/\\]+/, '');
    } catch {
      throw new HttpError(400, 'bad path');
    }
    if (rel === '' || rel === '.' || rel.split(sep).includes('..')) return null;
    const file = join(this.dir, rel);
    const s = await stat(file).catch(() => null);
    return s?.isFile() ? file : null;
  }

  private send(req: IncomingMessage, res: ServerResponse, status: number, ext: string, body: Buffer, cache = 'no-cache'): void {
    res.writeHead(status, { 'Content-Type': TYPES[ext] ?? 'application/octet-stream', 'Content-Length': body.length, 'Cache-Control': cache });
    res.end(req.method === 'HEAD' ? undefined : body);
  }
}
