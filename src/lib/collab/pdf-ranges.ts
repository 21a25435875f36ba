// Byte-range reads of a PDF file at its signed address: the first range
// tells the file's length; a store that ignores ranges answers the whole
// file once, and nothing more is read.

/** pdf.js's own chunk size: each read after the first is one or more of these. */
export const PDF_RANGE_BYTES = 65536;

export interface FirstRange {
  length: number;
  bytes: Uint8Array;
}

function refused(status: number): Error {
  return new Error(`pdf: ${status}`);
}

/** The file's length from `Content-Range: bytes a-b/n`, or null. */
export function rangeLength(header: string | null): number | null {
  const m = /^bytes \d+-\d+\/(\d+)$/.exec(header?.trim() ?? '');
  return m ? Number(m[1]) : null;
}

export async function readFirstRange(url: string, f: typeof fetch = fetch): Promise<FirstRange> {
  const res = await f(url, { headers: { Range: `bytes=0-${PDF_RANGE_BYTES - 1}` } });
  if (res.status === 206) {
    const length = rangeLength(res.headers.get('Content-Range'));
    if (length === null) throw new Error('pdf: no file length');
    return { length, bytes: new Uint8Array(await res.arrayBuffer()) };
  }
  if (res.status === 200) {
    const bytes = new Uint8Array(await res.arrayBuffer());
    return { length: bytes.length, bytes };
  }
  throw refused(res.status);
}

/** Bytes `begin` up to `end` (exclusive). */
export async function readRange(url: string, begin: number, end: number, signal?: AbortSignal, f: typeof fetch = fetch): Promise<Uint8Array> {
  const res = await f(url, { headers: { Range: `bytes=${begin}-${end - 1}` }, signal });
  if (res.status === 206) return new Uint8Array(await res.arrayBuffer());
  if (res.status === 200) return new Uint8Array(await res.arrayBuffer()).subarray(begin, end);
  throw refused(res.status);
}
