// Small HTTP helpers: JSON bodies and answers, CORS for the page's origins.

import type { IncomingMessage, ServerResponse } from 'node:http';

export const BODY_MAX = 1024 * 1024;
/** Largest file an upload address takes. */
export const UPLOAD_MAX = 20 * 1024 * 1024;
/** Teaching material the school put in itself (a long PDF) may be larger than a board upload. */
export const SCHOOL_FILE_MAX = 64 * 1024 * 1024;

/** The headers the front end sends on its own requests. */
export const ALLOWED_HEADERS = ['Authorization', 'Content-Type', 'X-Requested-With', 'X-Request-ID', 'X-Moravine-Device', 'Range'];
/** What a page may read of an answer: a ranged read of a file (pdf.js) needs its size and range. */
export const EXPOSED_HEADERS = ['Content-Range', 'Content-Length', 'Accept-Ranges', 'ETag'];

export class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
    /** The backend's error code (and reason) for a refusal it would make too; answered as JSON. */
    readonly code?: string,
    readonly reason?: string,
  ) {
    super(message);
  }
}

export async function readBody(req: IncomingMessage, max = BODY_MAX): Promise<Buffer> {
  if (Number(req.headers['content-length'] ?? 0) > max) throw new HttpError(413, 'body too large');
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    size += (chunk as Buffer).length;
    if (size > max) throw new HttpError(413, 'body too large');
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

export async function readJson(req: IncomingMessage): Promise<Record<string, unknown>> {
  const raw = (await readBody(req)).toString('utf8');
  if (raw.trim() === '') return {};
  let v: unknown;
  try {
    v = JSON.parse(raw);
  } catch {
    throw new HttpError(400, 'body is not JSON');
  }
  if (typeof v !== 'object' || v === null || Array.isArray(v)) throw new HttpError(400, 'body must be a JSON object');
  return v as Record<string, unknown>;
}

export function sendJson(res: ServerResponse, status: number, value: unknown): void {
  const body = JSON.stringify(value, (_k, v) => (typeof v === 'bigint' ? v.toString() : v));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

export function sendBytes(res: ServerResponse, body: Uint8Array): void {
  res.writeHead(200, { 'Content-Type': 'application/x-protobuf', 'Content-Length': body.byteLength });
  res.end(body);
}

export function sendText(res: ServerResponse, status: number, text: string): void {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

/**
 * The page's origins: the packed front end over the application protocol or
 * the shell's localhost port, and the development server.
 */
export const DEFAULT_ORIGINS = [
  'weft://localhost',
  'http://localhost:47872',
  'http://localhost:47822',
  'http://localhost:5276',
  'http://127.0.0.1:5276',
];

/** True when a request may go on: no Origin (not a browser page) or an allowed one. */
export function originAllowed(origin: string | undefined, allowed: ReadonlySet<string>): boolean {
  return origin === undefined || allowed.has(origin);
}

/** CORS answer headers for an allowed page origin. Credentials are never allowed: the page sends none. */
export function corsHeaders(origin: string | undefined): Record<string, string> {
  if (!origin) return {};
  return {
    'Access-Control-Allow-Origin': origin,
    // PUT: a board photo's bytes go to its upload address from the page.
    'Access-Control-Allow-Methods': 'GET, HEAD, POST, PUT, OPTIONS',
    'Access-Control-Allow-Headers': ALLOWED_HEADERS.join(', '),
    'Access-Control-Expose-Headers': EXPOSED_HEADERS.join(', '),
    'Access-Control-Max-Age': '600',
    Vary: 'Origin',
  };
}

export function str(v: unknown, name: string): string {
  if (typeof v !== 'string' || v === '') throw new HttpError(400, `${name} must be a non-empty string`);
  return v;
}

export function optStr(v: unknown, name: string): string | undefined {
  if (v === undefined) return undefined;
  if (typeof v !== 'string') throw new HttpError(400, `${name} must be a string`);
  return v;
}

export function optNum(v: unknown, name: string): number | undefined {
  if (v === undefined) return undefined;
  if (typeof v !== 'number' || !Number.isFinite(v)) throw new HttpError(400, `${name} must be a number`);
  return v;
}

export function optStrList(v: unknown, name: string): string[] | undefined {
  if (v === undefined) return undefined;
  if (!Array.isArray(v) || !v.every((x) => typeof x === 'string')) throw new HttpError(400, `${name} must be a list of strings`);
  return v as string[];
}
