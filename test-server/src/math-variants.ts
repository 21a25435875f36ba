// Variants of the formula engine for the loader's tests, in test mode only:
// the real module as it should be served, the same bytes under a content
// type that rules out streaming compilation, a module of the previous ABI,
// and a missing module.

import { readFile } from 'node:fs/promises';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { fileURLToPath } from 'node:url';
import { mathDoubleBytes } from '../../packages/classroom-kit/src/board/math/test-module';
import { HttpError, sendText } from './http-util';

export const MATH_VARIANT_PREFIX = '/test-assets/board-math/';
export const MATH_VARIANTS = ['real', 'wrong-type', 'abi3', 'missing'] as const;
export type MathVariant = (typeof MATH_VARIANTS)[number];

const MODULE = fileURLToPath(new URL('../../packages/board-math/dist/board_math.wasm', import.meta.url));

function send(req: IncomingMessage, res: ServerResponse, body: Uint8Array, type: string): void {
  res.writeHead(200, { 'Content-Type': type, 'Content-Length': body.byteLength, 'Cache-Control': 'no-store' });
  res.end(req.method === 'HEAD' ? undefined : body);
}

async function realModule(): Promise<Uint8Array> {
  try {
    return await readFile(MODULE);
  } catch {
    throw new HttpError(404, 'board_math.wasm is not built (npm run build:math)');
  }
}

/** Answers `<prefix><variant>.wasm`. */
export async function serveMathVariant(req: IncomingMessage, res: ServerResponse, path: string): Promise<void> {
  if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'GET only');
  const name = path.slice(MATH_VARIANT_PREFIX.length).replace(/\.wasm$/, '');
  switch (name as MathVariant) {
    case 'real':
      return send(req, res, await realModule(), 'application/wasm');
    case 'wrong-type':
      return send(req, res, await realModule(), 'application/octet-stream');
    case 'abi3':
      return send(req, res, mathDoubleBytes({ version: 3 }), 'application/wasm');
    case 'missing':
      return sendText(res, 404, 'no such module');
    default:
      throw new HttpError(404, 'no such variant');
  }
}
