// A small worksheet picture for page backgrounds: white paper with dark
// printed lines in the upper half and pale ruled lines below, as a PNG.

import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf: Buffer): number {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

/** RGB rows as a PNG. */
export function pngOf(w: number, h: number, pixel: (x: number, y: number) => [number, number, number]): Buffer {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    raw[y * (w * 3 + 1)] = 0;
    for (let x = 0; x < w; x++) raw.set(pixel(x, y), y * (w * 3 + 1) + 1 + x * 3);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

export const WORKSHEET_W = 640;
export const WORKSHEET_H = 360;

/** Printed exercise lines (dark) from the top to the middle, on the left two thirds; pale ruling below. */
export function worksheetPng(): Buffer {
  return pngOf(WORKSHEET_W, WORKSHEET_H, (x, y) => {
    const printed = y < WORKSHEET_H / 2 && x >= 40 && x < (WORKSHEET_W * 2) / 3 && y % 40 >= 20 && y % 40 < 28;
    if (printed) return [20, 20, 20];
    const ruled = y >= WORKSHEET_H / 2 && y % 30 === 0;
    return ruled ? [225, 230, 240] : [255, 255, 255];
  });
}
