// The review's own files (a song and a picture each past lesson has as
// materials), behind signed addresses that name the item and expire.

import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { HttpError } from '../http-util';

export const REVIEW_FILES_PATH = '/edu/review/files/';

export interface ReviewFile {
  /** Item id suffix after "material:". */
  board: string;
  title: string;
  mime: string;
  bytes: () => Buffer;
}

const KEY = randomBytes(32);
const mac = (item: string, exp: number) => createHmac('sha256', KEY).update(`${item}\n${exp}`).digest('base64url');

export function signedReviewUrl(base: string, itemId: string, exp: number): string {
  return `${base}${REVIEW_FILES_PATH}${encodeURIComponent(itemId)}?exp=${exp}&sig=${mac(itemId, exp)}`;
}

/** Eight seconds of a quiet tone, 8 kHz mono 8-bit: long enough to be playing when its address is renewed. */
function toneWav(seconds = 8, rate = 8000): Buffer {
  const n = seconds * rate;
  const b = Buffer.alloc(44 + n);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + n, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate, 28);
  b.writeUInt16LE(1, 32);
  b.writeUInt16LE(8, 34);
  b.write('data', 36);
  b.writeUInt32LE(n, 40);
  for (let i = 0; i < n; i++) b[44 + i] = 128 + Math.round(20 * Math.sin((2 * Math.PI * 440 * i) / rate));
  return b;
}

const triangleSvg = () =>
  Buffer.from(
    '<svg xmlns="http://www.w3.org/2000/svg" width="800" height="450" viewBox="0 0 800 450"><rect width="800" height="450" fill="#fff"/><path d="M400 60 L680 390 L120 390 Z" fill="none" stroke="#1f6feb" stroke-width="12"/></svg>',
  );

/** The files every past lesson lists among its materials. */
export function reviewFilesOf(sessionId: string): ReviewFile[] {
  return [
    { board: `rv-song-${sessionId}`, title: 'Bài hát Em yêu trường em.wav', mime: 'audio/wav', bytes: toneWav },
    { board: `rv-shape-${sessionId}`, title: 'Hình tam giác.svg', mime: 'image/svg+xml', bytes: triangleSvg },
  ];
}

/** GET of a signed review address: 403 when forged or expired. */
export function serveReviewFile(req: IncomingMessage, res: ServerResponse, path: string, query: URLSearchParams, now: number, find: (itemId: string) => ReviewFile | null): void {
  if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'GET only');
  const itemId = decodeURIComponent(path.slice(REVIEW_FILES_PATH.length));
  const exp = Number(query.get('exp') ?? '');
  const sig = Buffer.from(query.get('sig') ?? '');
  const want = Buffer.from(Number.isFinite(exp) ? mac(itemId, exp) : '');
  if (sig.length !== want.length || !timingSafeEqual(sig, want)) throw new HttpError(403, 'bad signature');
  if (now >= exp) throw new HttpError(403, 'expired');
  const file = find(itemId);
  if (!file) throw new HttpError(404, 'no such file');
  const body = file.bytes();
  res.writeHead(200, { 'Content-Type': file.mime, 'Content-Length': body.length, 'Cache-Control': 'private, max-age=60' });
  res.end(req.method === 'HEAD' ? undefined : body);
}
