// The durable store of photos not yet placed: one row per photo, by board,
// so a photo taken before leaving the page or quitting is sent on the next
// visit to the same board. Rows older than a day are deleted when read.
// Storage failures are swallowed: the queue then lives in memory only.

export const STASH_DB = 'moravine-student-images';
export const STASH_STORE = 'images';
export const STASH_MAX_AGE_MS = 24 * 60 * 60 * 1000;

export interface StashedImage {
  key: string;
  board: string;
  blob: Blob;
  w: number;
  h: number;
  pageId: string;
  /** When written (ms). */
  at: number;
  asset?: { assetId: string; url: string };
}

export interface ImageStash {
  put(row: StashedImage): Promise<void>;
  remove(key: string): Promise<void>;
  /** The board's rows in the order they were written; rows past the age limit are deleted instead. */
  list(board: string, now: number): Promise<StashedImage[]>;
}

const done = <T>(r: IDBRequest<T>): Promise<T> =>
  new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

const settled = (tx: IDBTransaction): Promise<void> =>
  new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  });

/** The page's IndexedDB store; null where there is none. */
export function indexedDbStash(idb: IDBFactory | undefined = globalThis.indexedDB): ImageStash | null {
  if (!idb) return null;
  let opened: Promise<IDBDatabase> | null = null;
  const db = () =>
    (opened ??= new Promise<IDBDatabase>((resolve, reject) => {
      const req = idb.open(STASH_DB, 1);
      req.onupgradeneeded = () => {
        const store = req.result.createObjectStore(STASH_STORE, { keyPath: 'key' });
        store.createIndex('board', 'board');
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    }).catch((e: unknown) => {
      opened = null;
      throw e;
    }));
  const write = async (fn: (s: IDBObjectStore) => void) => {
    const tx = (await db()).transaction(STASH_STORE, 'readwrite');
    fn(tx.objectStore(STASH_STORE));
    await settled(tx);
  };
  return {
    put: (row) => write((s) => s.put(row)).catch(() => undefined),
    remove: (key) => write((s) => s.delete(key)).catch(() => undefined),
    async list(board, now) {
      try {
        const tx = (await db()).transaction(STASH_STORE, 'readwrite');
        const store = tx.objectStore(STASH_STORE);
        const rows = (await done(store.index('board').getAll(board))) as StashedImage[];
        const kept: StashedImage[] = [];
        for (const r of rows) {
          if (now - r.at > STASH_MAX_AGE_MS) store.delete(r.key);
          else kept.push(r);
        }
        await settled(tx);
        return kept.sort((a, b) => a.at - b.at);
      } catch {
        return [];
      }
    },
  };
}
