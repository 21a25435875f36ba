// The update server of the test school server: the release manifest at the
// path the client asks, and the signed archive it names, with every
// situation a test of the updater needs chosen through the control API.

import type { IncomingMessage, ServerResponse } from 'node:http';
import { readFileSync } from 'node:fs';
import { HttpError, sendText } from '../http-util';
import { generateSigningKey, pubkeySetting, signatureFile, signatureSetting, type SigningKey } from './minisign';
import { tarGz, type TarEntry } from './tar';

export const MANIFEST_PATH = '/vantor-conf/student/production/desktop.json';
export const RELEASES_PATH = '/vantor-conf/student/production/releases/';
export const TARGET = 'linux-x86_64';

export const MANIFEST_MODES = ['ok', 'none', 'malformed', 'status-500'] as const;
export const SIGNATURE_MODES = ['good', 'flipped', 'wrong-key-id', 'legacy', 'bad-global', 'other-version', 'garbage'] as const;
export const ARCHIVE_CONTENTS = ['default', 'dotdot', 'absolute', 'link-out', 'file'] as const;
export const NAMED = ['no-update', 'newer', 'older', 'equal'] as const;

export interface UpdateScenario {
  /** ok: the manifest; none: 204, nothing offered; malformed: not JSON; status-500: an error answer. */
  manifest: (typeof MANIFEST_MODES)[number];
  version: string;
  notes: string | null;
  /** The manifest's force_update: the boolean, the text "true", or absent (null). */
  force: true | 'true' | null;
  signature: (typeof SIGNATURE_MODES)[number];
  archive: (typeof ARCHIVE_CONTENTS)[number];
  /** With archive "file": the archive to offer, as it is on disk. */
  archivePath: string | null;
  contentLength: boolean;
  /** The archive answer's status. */
  status: number;
  /** Announce the whole length, send half of it, cut the connection. */
  truncate: boolean;
  /** Wait between chunks of the archive. */
  slowMs: number;
  chunkBytes: number;
}

export interface SeenRequest {
  path: string;
  accept: string | null;
}

const DEFAULT: UpdateScenario = {
  manifest: 'none',
  version: '1.0.1',
  notes: null,
  force: null,
  signature: 'good',
  archive: 'default',
  archivePath: null,
  contentLength: true,
  status: 200,
  truncate: false,
  slowMs: 0,
  chunkBytes: 64 * 1024,
};

/** The next patch version, or the previous minor one: "newer" and "older" than `current`. */
export function bumpVersion(current: string, by: 1 | -1): string {
  const m = /^(\d+)\.(\d+)\.(\d+)/.exec(current);
  if (!m) throw new HttpError(400, `current must be a version like 1.2.3, not ${current}`);
  const [major, minor, patch] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (by === 1) return `${major}.${minor}.${patch + 1}`;
  if (minor > 0) return `${major}.${minor - 1}.0`;
  if (major > 0) return `${major - 1}.0.0`;
  throw new HttpError(400, `nothing is older than ${current}`);
}

function pick<T extends readonly string[]>(v: unknown, allowed: T, what: string): T[number] | undefined {
  if (v === undefined) return undefined;
  if (typeof v !== 'string' || !allowed.includes(v)) throw new HttpError(400, `${what} must be one of ${allowed.join(', ')}`);
  return v as T[number];
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export class UpdateServer {
  scenario: UpdateScenario = { ...DEFAULT };
  readonly requests: SeenRequest[] = [];
  private built: { key: string; name: string; bytes: Buffer; signature: string } | null = null;

  constructor(
    readonly key: SigningKey = generateSigningKey(),
    private readonly now: () => number = Date.now,
  ) {}

  get pubkey(): string {
    return pubkeySetting(this.key);
  }

  reset(): void {
    this.scenario = { ...DEFAULT };
    this.requests.length = 0;
    this.built = null;
  }

  /**
   * A named situation ("no-update", "newer", "older", "equal" than `current`)
   * and any fields of the scenario over it.
   */
  configure(body: Record<string, unknown>): UpdateScenario {
    const next: UpdateScenario = { ...DEFAULT };
    const named = pick(body.scenario, NAMED, 'scenario');
    if (named && named !== 'no-update') {
      const current = typeof body.current === 'string' ? body.current : '1.0.0';
      next.manifest = 'ok';
      next.version = named === 'newer' ? bumpVersion(current, 1) : named === 'older' ? bumpVersion(current, -1) : current;
    }
    if (body.version !== undefined) {
      if (typeof body.version !== 'string' || body.version === '') throw new HttpError(400, 'version must be a text');
      next.version = body.version;
      if (body.manifest === undefined && !named) next.manifest = 'ok';
    }
    next.manifest = pick(body.manifest, MANIFEST_MODES, 'manifest') ?? next.manifest;
    next.signature = pick(body.signature, SIGNATURE_MODES, 'signature') ?? next.signature;
    next.archive = pick(body.archive, ARCHIVE_CONTENTS, 'archive') ?? next.archive;
    if (body.notes !== undefined) {
      if (body.notes !== null && typeof body.notes !== 'string') throw new HttpError(400, 'notes must be a text or null');
      next.notes = body.notes;
    }
    if (body.force !== undefined) {
      if (body.force !== true && body.force !== 'true' && body.force !== null) throw new HttpError(400, 'force must be true, "true" or null');
      next.force = body.force;
    }
    if (body.archivePath !== undefined) {
      if (typeof body.archivePath !== 'string') throw new HttpError(400, 'archivePath must be a path');
      next.archivePath = body.archivePath;
      if (body.archive === undefined) next.archive = 'file';
    }
    if (next.archive === 'file' && !next.archivePath) throw new HttpError(400, 'archive "file" needs archivePath');
    for (const k of ['contentLength', 'truncate'] as const) {
      if (body[k] === undefined) continue;
      if (typeof body[k] !== 'boolean') throw new HttpError(400, `${k} must be true or false`);
      next[k] = body[k];
    }
    for (const k of ['status', 'slowMs', 'chunkBytes'] as const) {
      if (body[k] === undefined) continue;
      const n = body[k];
      if (typeof n !== 'number' || !Number.isInteger(n) || n < (k === 'chunkBytes' ? 1 : 0)) throw new HttpError(400, `${k} must be a whole number`);
      if (k === 'status' && (n < 100 || n > 599)) throw new HttpError(400, 'status must be an HTTP status');
      next[k] = n;
    }
    const before = { scenario: this.scenario, built: this.built };
    this.scenario = next;
    this.built = null;
    try {
      this.archive(); // a bad archivePath fails here, not at download time
    } catch (e) {
      ({ scenario: this.scenario, built: this.built } = before);
      throw e;
    }
    return next;
  }

  archiveName(): string {
    return `moravine-student_${this.scenario.version}_${TARGET}.tar.gz`;
  }

  /** The offered archive's bytes and its signature (made once per scenario). */
  archive(): { name: string; bytes: Buffer; signature: string } {
    const s = this.scenario;
    const key = JSON.stringify(s);
    if (this.built?.key === key) return this.built;
    const name = this.archiveName();
    let bytes: Buffer;
    if (s.archive === 'file') {
      try {
        bytes = readFileSync(s.archivePath!);
      } catch (e) {
        throw new HttpError(400, `cannot read archivePath: ${(e as Error).message}`);
      }
    } else {
      bytes = tarGz(archiveEntries(s.archive, s.version));
    }
    const signedVersion = s.signature === 'other-version' ? bumpVersion(s.version, -1) : s.version;
    const trusted = `timestamp:${Math.floor(this.now() / 1000)}\tfile:${name}\tversion:${signedVersion}`;
    let file = signatureFile(bytes, this.key, {
      trustedComment: trusted,
      algorithm: s.signature === 'legacy' ? 'Ed' : 'ED',
      keyId: s.signature === 'wrong-key-id' ? Buffer.from(this.key.keyId.map((b) => b ^ 0xff)) : undefined,
      badGlobal: s.signature === 'bad-global',
    });
    if (s.signature === 'flipped') file = flipSignatureByte(file);
    const signature = s.signature === 'garbage' ? 'not base64 at all!' : signatureSetting(file);
    this.built = { key, name, bytes, signature };
    return this.built;
  }

  manifest(origin: string): Record<string, unknown> {
    const s = this.scenario;
    const a = this.archive();
    const m: Record<string, unknown> = {
      version: s.version,
      notes: s.notes,
      pub_date: new Date(this.now()).toISOString(),
      platforms: { [TARGET]: { url: `${origin}${RELEASES_PATH}${a.name}`, signature: a.signature } },
    };
    if (s.force !== null) m.force_update = s.force;
    return m;
  }

  /** Whether the path is one of ours; then it is answered. */
  async handle(req: IncomingMessage, res: ServerResponse, path: string): Promise<boolean> {
    if (path !== MANIFEST_PATH && !path.startsWith(RELEASES_PATH)) return false;
    if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'GET only');
    this.requests.push({ path, accept: req.headers.accept ?? null });
    if (path === MANIFEST_PATH) {
      this.sendManifest(req, res);
      return true;
    }
    const a = this.archive();
    if (path !== RELEASES_PATH + a.name) throw new HttpError(404, 'no such release');
    await this.sendArchive(res, a.bytes);
    return true;
  }

  private sendManifest(req: IncomingMessage, res: ServerResponse): void {
    const s = this.scenario;
    if (s.manifest === 'none') {
      res.writeHead(204);
      res.end();
      return;
    }
    if (s.manifest === 'status-500') return sendText(res, 500, 'update server error');
    const body = s.manifest === 'malformed' ? '{"version": "' + s.version + '", "platforms": {' : JSON.stringify(this.manifest(originOf(req)));
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), 'Cache-Control': 'no-store' });
    res.end(body);
  }

  private async sendArchive(res: ServerResponse, bytes: Buffer): Promise<void> {
    const s = this.scenario;
    if (s.status < 200 || s.status > 299) return sendText(res, s.status, `archive answer ${s.status}`);
    const headers: Record<string, string | number> = { 'Content-Type': 'application/octet-stream' };
    if (s.contentLength) headers['Content-Length'] = bytes.length;
    res.writeHead(s.status, headers);
    const end = s.truncate ? Math.floor(bytes.length / 2) : bytes.length;
    for (let at = 0; at < end; at += s.chunkBytes) {
      if (res.destroyed) return;
      const chunk = bytes.subarray(at, Math.min(end, at + s.chunkBytes));
      if (!res.write(chunk)) await new Promise((r) => res.once('drain', r));
      if (s.slowMs > 0) await sleep(s.slowMs);
    }
    if (s.truncate) res.destroy();
    else res.end();
  }
}

/** The address the client used to reach us, for the archive's URL. */
function originOf(req: IncomingMessage): string {
  const host = req.headers.host;
  return `http://${host && /^[\w.:[\]-]+$/.test(host) ? host : '127.0.0.1'}`;
}

/** One byte of the signature itself changed: it no longer verifies. */
function flipSignatureByte(file: string): string {
  const lines = file.split('\n');
  const raw = Buffer.from(lines[1]!, 'base64');
  raw[20]! ^= 0x01;
  lines[1] = raw.toString('base64');
  return lines.join('\n');
}

function archiveEntries(kind: UpdateScenario['archive'], version: string): TarEntry[] {
  const app: TarEntry[] = [
    { name: 'moravine-student', data: `#!/bin/sh\necho ${version}\n`, mode: 0o755 },
    { name: 'VERSION', data: `${version}\n` },
  ];
  switch (kind) {
    case 'dotdot':
      return [...app, { name: '../escaped.txt', data: 'outside' }];
    case 'absolute':
      return [...app, { name: '/tmp/moravine-escaped.txt', data: 'outside' }];
    case 'link-out':
      return [...app, { name: 'share', type: 'symlink', linkname: '../../..' }, { name: 'share/escaped.txt', data: 'outside' }];
    default:
      return app;
  }
}
