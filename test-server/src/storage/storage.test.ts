// The object store: signed addresses that expire and name one object, byte
// ranges for large files, CORS for the page, the fault switches, and what
// each object was read and sent.

import { describe, expect, it } from 'vitest';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { rangeOf, type RangeAnswer } from './range';
import type { ObjectStats } from './objects';
import { GET_URL_MS, URL_STEP_MS } from './signing';

let server: SchoolServer;
useTestServer((s) => (server = s));

const PAGE = 'weft://localhost';
const FILE = Uint8Array.from({ length: 100 }, (_, i) => i);

/** A school file of 100 bytes; answers its signed reading address. */
async function schoolFile(id = 'tl-sach', type = 'application/pdf'): Promise<string> {
  const res = await fetch(`${server.url}/__test/assets/${id}`, { method: 'PUT', body: FILE, headers: { 'Content-Type': type } });
  return ((await res.json()) as { url: string }).url;
}

const stats = (id = 'tl-sach') => control<ObjectStats>(server, `objects/${id}`);

describe('byte ranges', () => {
  it.each<[string | undefined, RangeAnswer]>([
    [undefined, { kind: 'whole' }],
    ['bytes=0-9', { kind: 'part', start: 0, end: 9 }],
    ['bytes=90-', { kind: 'part', start: 90, end: 99 }],
    ['bytes=95-200', { kind: 'part', start: 95, end: 99 }],
    ['bytes=-10', { kind: 'part', start: 90, end: 99 }],
    ['bytes=-500', { kind: 'part', start: 0, end: 99 }],
    ['bytes=100-', { kind: 'unsatisfiable' }],
    ['bytes=9-3', { kind: 'unsatisfiable' }],
    ['bytes=-0', { kind: 'unsatisfiable' }],
    ['bytes=0-1,5-6', { kind: 'whole' }],
    ['items=0-1', { kind: 'whole' }],
  ])('%s of 100 bytes', (header, want) => {
    expect(rangeOf(header, 100)).toEqual(want);
  });
});

describe('signed reading addresses', () => {
  it('serves the object whole or in ranges, with its type, to the page', async () => {
    const url = await schoolFile();
    const whole = await fetch(url, { headers: { Origin: PAGE } });
    expect([whole.status, whole.headers.get('content-type'), whole.headers.get('accept-ranges'), whole.headers.get('access-control-allow-origin')]).toEqual([200, 'application/pdf', 'bytes', PAGE]);
    expect((await whole.arrayBuffer()).byteLength).toBe(100);

    const part = await fetch(url, { headers: { Origin: PAGE, Range: 'bytes=10-19' } });
    expect([part.status, part.headers.get('content-range'), part.headers.get('content-length')]).toEqual([206, 'bytes 10-19/100', '10']);
    expect([...new Uint8Array(await part.arrayBuffer())]).toEqual([10, 11, 12, 13, 14, 15, 16, 17, 18, 19]);
    expect(part.headers.get('access-control-expose-headers')).toContain('Content-Range');

    const beyond = await fetch(url, { headers: { Range: 'bytes=200-' } });
    expect([beyond.status, beyond.headers.get('content-range')]).toEqual([416, 'bytes */100']);

    const preflight = await fetch(url, { method: 'OPTIONS', headers: { Origin: PAGE, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'range' } });
    expect(preflight.headers.get('access-control-allow-headers')).toContain('Range');
    expect(await stats()).toMatchObject({ gets: 2, ranges: 1, bytesServed: 110, refused: 1 });
  });

  it('gives the same address within a minute, and one that no longer opens once expired', async () => {
    await control(server, 'clock', { frozen: true });
    const url = await schoolFile();
    const again = (await stats() as ObjectStats & { url: string }).url;
    expect(again).toBe(url);
    await control(server, 'clock', { advanceMs: GET_URL_MS + URL_STEP_MS });
    const late = await fetch(url);
    expect([late.status, await late.text()]).toEqual([403, 'Request has expired']);
    const fresh = (await stats() as ObjectStats & { url: string }).url;
    expect(fresh).not.toBe(url);
    expect((await fetch(fresh)).status).toBe(200);
  });

  it.each([
    ['another object\u2019s signature', (u: string) => u.replace('tl-sach', 'tl-khac'), 403],
    ['a later expiry than signed', (u: string) => u.replace(/exp=\d+/, 'exp=99999999999999'), 403],
    ['no signature', (u: string) => u.split('?')[0]!, 403],
    ['an object that does not exist', (u: string) => u.replace('tl-sach', 'tl-khong-co'), 404],
  ])('refuses %s', async (_n, spoil, status) => {
    await schoolFile('tl-khac');
    const url = await schoolFile();
    expect((await fetch(spoil(url))).status).toBe(status);
  });
});

describe('fault switches', () => {
  it.each([
    ['a status', { kind: 'object-status', status: 404 }, 404, null],
    ['a server failure', { kind: 'object-status', status: 503 }, 503, null],
    ['an expired address', { kind: 'object-expired' }, 403, 'Request has expired'],
  ])('answers %s once, then serves again', async (_n, fault, status, text) => {
    const url = await schoolFile();
    await control(server, 'fault', { ...fault, path: 'tl-sach', count: 1 });
    const res = await fetch(url);
    expect(res.status).toBe(status);
    if (text) expect(await res.text()).toBe(text);
    expect((await fetch(url)).status).toBe(200);
    expect(await stats()).toMatchObject({ gets: 1, refused: 1 });
  });

  it('cuts a read off after half its bytes', async () => {
    const url = await schoolFile();
    await control(server, 'fault', { kind: 'object-truncate', path: 'tl-sach', count: 1 });
    const got = await fetch(url).then(
      (r) => r.arrayBuffer().then((b) => b.byteLength, () => 'cut'),
      () => 'cut',
    );
    expect(got).toBe('cut');
    expect((await stats()).bytesServed).toBe(50);
  });

  it('counts a whole read that the reader gave up after its headers for what was sent, not for the file', async () => {
    const big = new Uint8Array(48 * 1024 * 1024);
    const put = await fetch(`${server.url}/__test/assets/tl-lon`, { method: 'PUT', body: big, headers: { 'Content-Type': 'application/pdf' } });
    const { url } = (await put.json()) as { url: string };
    const stop = new AbortController();
    const res = await fetch(url, { signal: stop.signal });
    expect(res.status).toBe(200);
    stop.abort();
    // Settled once two reads of the counter agree.
    let last = -1;
    let now = (await stats('tl-lon')).bytesServed;
    while (now !== last) {
      last = now;
      await new Promise((r) => setImmediate(r));
      now = (await stats('tl-lon')).bytesServed;
    }
    expect(now).toBeLessThan(big.length / 2);
  });

  it('holds a slow answer back', async () => {
    const url = await schoolFile();
    await control(server, 'fault', { kind: 'object-delay', path: 'tl-sach', ms: 1500, count: 1 });
    let answered = false;
    const res = fetch(url).then((r) => ((answered = true), r));
    await new Promise((r) => setTimeout(r, 100));
    expect(answered).toBe(false);
    expect((await res).status).toBe(200);
  });
});
