import { describe, expect, it } from 'vitest';
import { PDF_RANGE_BYTES, rangeLength, readFirstRange, readRange } from './pdf-ranges';

const FILE = Uint8Array.from({ length: 100 }, (_, i) => i);

/** A store answering one range (or, `ranges: false`, the whole file); it notes the Range headers asked. */
function store(status = 200, ranges = true) {
  const asked: string[] = [];
  const f = (async (_url: string, init?: RequestInit) => {
    const range = new Headers(init?.headers).get('Range') ?? '';
    asked.push(range);
    if (status !== 200) return new Response('refused', { status });
    const m = /^bytes=(\d+)-(\d+)$/.exec(range);
    if (!ranges || !m) return new Response(FILE, { status: 200 });
    const end = Math.min(Number(m[2]), FILE.length - 1);
    return new Response(FILE.slice(Number(m[1]), end + 1), { status: 206, headers: { 'Content-Range': `bytes ${m[1]}-${end}/${FILE.length}` } });
  }) as typeof fetch;
  return { f, asked };
}

describe('range reads of a PDF file', () => {
  it.each([
    ['a store with ranges', store(), { length: 100, bytes: 100 }],
    ['a store that answers the whole file', store(200, false), { length: 100, bytes: 100 }],
  ])('the first read asks one chunk: %s', async (_, s, want) => {
    const r = await readFirstRange('https://s.test/a.pdf', s.f);
    expect({ length: r.length, bytes: r.bytes.length }).toEqual(want);
    expect(s.asked).toEqual([`bytes=0-${PDF_RANGE_BYTES - 1}`]);
  });

  it.each([
    ['a range', store(), [10, 11, 12]],
    ['the whole file, cut to the range', store(200, false), [10, 11, 12]],
  ])('a later read of bytes 10 to 13 gets %s', async (_, s, want) => {
    expect([...(await readRange('https://s.test/a.pdf', 10, 13, undefined, s.f))]).toEqual(want);
    expect(s.asked).toEqual(['bytes=10-12']);
  });

  it.each([403, 404, 500])('a refusal (%s) fails with its status', async (status) => {
    await expect(readFirstRange('https://s.test/a.pdf', store(status).f)).rejects.toThrow(`pdf: ${status}`);
    await expect(readRange('https://s.test/a.pdf', 0, 5, undefined, store(status).f)).rejects.toThrow(`pdf: ${status}`);
  });

  it.each([
    ['bytes 0-65535/31457280', 31457280],
    ['bytes */100', null],
    [null, null],
  ])('the length in %s', (header, want) => {
    expect(rangeLength(header)).toBe(want);
  });
});
