// A school's logo, served from the fixture's own files so that the sign-in
// screens show a real picture without any outside address.

import { readFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { fileURLToPath } from 'node:url';
import { HttpError } from './http-util';
import type { World } from './world';

const LOGO_DIR = fileURLToPath(new URL('../fixtures/logos/', import.meta.url));
/** A bare file name: a seed sent over the control API cannot reach outside the folder. */
const FILE_RE = /^[a-z0-9][a-z0-9-]*\.(png|svg)$/;
const TYPES: Record<string, string> = { png: 'image/png', svg: 'image/svg+xml' };

export function serveSchoolLogo(world: World, req: IncomingMessage, res: ServerResponse, code: string): void {
  if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'GET only');
  const school = [...world.schools.values()].find((s) => s.code === code);
  const m = school?.logoFile ? FILE_RE.exec(school.logoFile) : null;
  if (!school?.logoFile || !m) throw new HttpError(404, 'no logo');
  let bytes: Buffer;
  try {
    bytes = readFileSync(LOGO_DIR + school.logoFile);
  } catch {
    throw new HttpError(404, 'no logo');
  }
  res.writeHead(200, { 'Content-Type': TYPES[m[1]!]!, 'Content-Length': bytes.length, 'Cache-Control': 'public, max-age=3600' });
  res.end(req.method === 'HEAD' ? undefined : bytes);
}
