// One upload of a photo's bytes to its signed address, with progress and a
// time limit. A status of 500 and above, none at all, the time limit or an
// abort mean the network or the store is in trouble (keep and retry); any
// other refusal is for good.

import type { StudentImageError } from '@moravine/classroom-kit/board/student-image';

export const IMAGE_PUT_TIMEOUT_MS = 120_000;

export interface PutTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

const globalTimers: PutTimers = { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) };

const network = (message: string): StudentImageError => ({ kind: 'network', message });

/** The failure a finished PUT's status means, or null for success. */
export function putFailureOf(status: number): StudentImageError | null {
  if (status >= 200 && status < 300) return null;
  if (status === 0 || status >= 500) return network(`PUT ${status}`);
  return { kind: 'refused', message: '' };
}

export interface PutOptions {
  timers?: PutTimers;
  /** The request maker; without one, XMLHttpRequest where there is one (it reports upload progress), else fetch. */
  transport?: 'xhr' | 'fetch';
}

export function putWithProgress(url: string, headers: Readonly<Record<string, string>>, file: Blob, onProgress: (pct: number) => void, o: PutOptions = {}): Promise<void> {
  const timers = o.timers ?? globalTimers;
  const useXhr = (o.transport ?? (typeof XMLHttpRequest === 'function' ? 'xhr' : 'fetch')) === 'xhr';
  return useXhr ? putXhr(url, headers, file, onProgress, timers) : putFetch(url, headers, file, onProgress, timers);
}

function putXhr(url: string, headers: Readonly<Record<string, string>>, file: Blob, onProgress: (pct: number) => void, timers: PutTimers): Promise<void> {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    let over = false;
    const end = (e: StudentImageError | null) => {
      if (over) return;
      over = true;
      timers.clearTimeout(limit);
      if (e) reject(e);
      else resolve();
    };
    const limit = timers.setTimeout(() => {
      end(network('PUT timed out'));
      xhr.abort();
    }, IMAGE_PUT_TIMEOUT_MS);
    xhr.open('PUT', url);
    for (const [k, v] of Object.entries(headers)) xhr.setRequestHeader(k, v);
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable && e.total > 0) onProgress((e.loaded / e.total) * 100);
    };
    xhr.onload = () => end(putFailureOf(xhr.status));
    xhr.onerror = () => end(network('PUT failed'));
    xhr.onabort = () => end(network('PUT aborted'));
    xhr.ontimeout = () => end(network('PUT timed out'));
    xhr.send(file);
  });
}

async function putFetch(url: string, headers: Readonly<Record<string, string>>, file: Blob, onProgress: (pct: number) => void, timers: PutTimers): Promise<void> {
  const abort = new AbortController();
  let timedOut = false;
  const limit = timers.setTimeout(() => {
    timedOut = true;
    abort.abort();
  }, IMAGE_PUT_TIMEOUT_MS);
  let status: number;
  try {
    const res = await fetch(url, { method: 'PUT', headers, body: file, signal: abort.signal });
    status = res.status;
    await res.arrayBuffer().catch(() => undefined);
  } catch {
    throw network(timedOut ? 'PUT timed out' : 'PUT failed');
  } finally {
    timers.clearTimeout(limit);
  }
  const failure = putFailureOf(status);
  if (failure) throw failure;
  onProgress(100);
}
