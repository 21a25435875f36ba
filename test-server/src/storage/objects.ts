// The object store's HTTP side: signed reads with byte ranges and signed
// uploads, each counted per object, and the faults tests switch on (a
// status, an expired address, a slow or a cut-off answer).

import type { IncomingMessage, ServerResponse } from 'node:http';
import type { Faults } from '../faults';
import { HttpError, readBody, UPLOAD_MAX } from '../http-util';
import type { World } from '../world';
import { rangeOf } from './range';
import { checkSignature } from './signing';
import { withoutCors } from './no-cors';

export interface ObjectStats {
  gets: number;
  /** Reads answered with a part (206). */
  ranges: number;
  bytesServed: number;
  puts: number;
  bytesReceived: number;
  /** Requests refused (bad or expired address, fault, wrong type or size). */
  refused: number;
}

export interface ObjectEnv {
  world: World;
  faults: Faults;
  now(): number;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function statsOf(world: World, objectId: string): ObjectStats {
  let s = world.objectStats.get(objectId);
  if (!s) {
    s = { gets: 0, ranges: 0, bytesServed: 0, puts: 0, bytesReceived: 0, refused: 0 };
    world.objectStats.set(objectId, s);
  }
  return s;
}

function refuse(stats: ObjectStats, status: number, message: string): never {
  stats.refused += 1;
  throw new HttpError(status, message);
}

/** The faults switched on for this request, in the order a real store would meet them. */
async function faulted(env: ObjectEnv, path: string, stats: ObjectStats): Promise<{ truncate: boolean }> {
  const target = { path };
  const delay = env.faults.take('object-delay', target);
  if (delay?.ms) await sleep(delay.ms);
  const status = env.faults.take('object-status', target);
  if (status?.status) refuse(stats, status.status, `fault ${status.status}`);
  if (env.faults.take('object-expired', target)) refuse(stats, 403, 'Request has expired');
  return { truncate: env.faults.take('object-truncate', target) !== undefined };
}

/** GET or HEAD of a signed reading address. */
export async function serveObject(env: ObjectEnv, req: IncomingMessage, res: ServerResponse, path: string, objectId: string, query: URLSearchParams): Promise<void> {
  if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'GET only');
  const stats = statsOf(env.world, objectId);
  const { truncate } = await faulted(env, path, stats);
  const asset = env.world.assets.get(objectId);
  if (!asset?.data) refuse(stats, 404, 'no such asset');
  const check = checkSignature('GET', objectId, query, env.now());
  if (check === 'bad') refuse(stats, 403, 'signature does not match');
  if (check === 'expired') refuse(stats, 403, 'Request has expired');
  const data = asset.data;
  const exp = Number(query.get('exp'));
  const headers: Record<string, string | number> = {
    'Content-Type': asset.mime,
    'Accept-Ranges': 'bytes',
    ETag: `"${asset.id}-${data.length}"`,
    'Cache-Control': `private, max-age=${Math.max(0, Math.floor((exp - env.now()) / 1000))}`,
    'X-Content-Type-Options': 'nosniff',
  };
  if (withoutCors(objectId)) res.removeHeader('Access-Control-Allow-Origin');
  const range = rangeOf(req.headers.range, data.length);
  if (range.kind === 'unsatisfiable') {
    stats.refused += 1;
    res.writeHead(416, { ...headers, 'Content-Range': `bytes */${data.length}`, 'Content-Length': 0 });
    res.end();
    return;
  }
  const body = range.kind === 'part' ? data.subarray(range.start, range.end + 1) : data;
  if (range.kind === 'part') headers['Content-Range'] = `bytes ${range.start}-${range.end}/${data.length}`;
  headers['Content-Length'] = body.length;
  stats.gets += 1;
  if (range.kind === 'part') stats.ranges += 1;
  res.writeHead(range.kind === 'part' ? 206 : 200, headers);
  if (req.method === 'HEAD') {
    res.end();
    return;
  }
  if (truncate) {
    // Half the announced bytes, then the connection drops.
    const half = body.subarray(0, Math.floor(body.length / 2));
    stats.bytesServed += half.length;
    res.write(half, () => res.destroy());
    return;
  }
  await sendCounted(res, body, (n) => (stats.bytesServed += n));
}

const SEND_CHUNK = 64 * 1024;

// In slices as the connection takes them, so a reader that stops early (an
// aborted whole-file read) is counted for what it was sent, not for the file.
async function sendCounted(res: ServerResponse, body: Buffer, sent: (n: number) => void): Promise<void> {
  for (let at = 0; at < body.length; at += SEND_CHUNK) {
    if (res.destroyed) return;
    const part = body.subarray(at, at + SEND_CHUNK);
    sent(part.length);
    if (!res.write(part)) {
      await new Promise<void>((go) => {
        const done = () => {
          res.off('drain', done);
          res.off('close', done);
          go();
        };
        res.on('drain', done);
        res.on('close', done);
      });
    }
  }
  res.end();
}

/**
 * PUT of a signed upload address: the bytes of an asset asked for over
 * GraphQL, with the type it was announced with and exactly its size. Once
 * completed, an asset's bytes no longer change.
 */
export async function receiveObject(env: ObjectEnv, req: IncomingMessage, res: ServerResponse, path: string, objectId: string, query: URLSearchParams): Promise<void> {
  if (req.method !== 'PUT') throw new HttpError(405, 'PUT only');
  const stats = statsOf(env.world, objectId);
  await faulted(env, path, stats);
  const asset = env.world.assets.get(objectId);
  if (!asset) refuse(stats, 404, 'no such upload');
  const type = (req.headers['content-type'] ?? '').split(';')[0]!.trim().toLowerCase();
  const check = checkSignature('PUT', objectId, query, env.now(), asset.mime);
  if (check === 'bad') refuse(stats, 403, 'signature does not match');
  if (check === 'expired') refuse(stats, 403, 'Request has expired');
  if (type !== asset.mime) refuse(stats, 403, `Content-Type must be ${asset.mime}`);
  if (asset.completedAt !== null) refuse(stats, 409, 'upload already completed');
  const body = await readBody(req, UPLOAD_MAX);
  stats.puts += 1;
  stats.bytesReceived += body.length;
  if (body.length !== asset.bytes) refuse(stats, 400, `expected ${asset.bytes} bytes, got ${body.length}`);
  asset.data = body;
  res.writeHead(200, { 'Content-Length': 0, ETag: `"${asset.id}-${body.length}"` });
  res.end();
}
