// The IndexedDB queue: one database for every board and every tab of the
// machine. Each queue instance is a session that owns the rows it writes and
// holds a lease on them; rows of sessions whose lease died (a crashed or
// closed page, or on the desktop an earlier run) are adopted by the next
// session that opens the board.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { fromU64, u64 } from '../model/units';
import { CommandLanes } from './lanes';
import { decodeOp, encodeOp, type QueueStore, type QueueSummary } from './store';

export const DB_NAME = 'moravine-board-queue';
export const DB_VERSION = 2;
const OPS = 'ops2';
const TABS = 'tabs';
const V1_OPS = 'ops';
const BY_BOARD = 'board';

/** Session of the rows carried over from the version 1 store. */
export const LEGACY_TAB = 'legacy';
/** A session renews its lease this often. */
export const LEASE_BEAT_MS = 5_000;
/** A lease not renewed for this long is dead. */
export const LEASE_DEAD_MS = 20_000;
/** Every this many size queries the byte total is read again from storage. */
export const BYTES_RESCAN = 256;

export interface QueueRow {
  board: string;
  /** The session that owns the row. */
  tab: string;
  /** The op's client_seq. */
  seq: number;
  opId: string;
  pageId: string;
  bytes: Uint8Array;
  /** When the row was written (ms); absent on rows from version 1. */
  at?: number;
}

export interface TabRow {
  tab: string;
  /** Last renewal (ms). */
  at: number;
  /** Script process holding the lease; absent on old rows. */
  proc?: string;
}

type Key = [board: string, tab: string, seq: number];

function randomId(): string {
  try {
    const c = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
    if (typeof c?.randomUUID === 'function') return c.randomUUID();
  } catch {
    // Insecure context: fall through.
  }
  const r32 = () => Math.floor(Math.random() * 0x1_0000_0000).toString(36);
  return ['tab', Date.now().toString(36), r32(), r32()].join('-');
}

/** This script process (page load). */
export const PROC = randomId();

// ---- database ----

const opened = new WeakMap<IDBFactory, Promise<IDBDatabase>>();

function asBytes(v: unknown): Uint8Array {
  if (v instanceof Uint8Array) return v;
  if (v instanceof ArrayBuffer) return new Uint8Array(v);
  if (ArrayBuffer.isView(v)) return new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  return new Uint8Array(0);
}

/** An op has at least its op_id, so empty bytes are not one either. */
function opOf(bytes: Uint8Array): Op | null {
  return bytes.byteLength === 0 ? null : decodeOp(bytes);
}

function upgrade(db: IDBDatabase, tx: IDBTransaction): void {
  const names = db.objectStoreNames;
  const ops = names.contains(OPS) ? tx.objectStore(OPS) : db.createObjectStore(OPS, { keyPath: ['board', 'tab', 'seq'] });
  if (!ops.indexNames.contains(BY_BOARD)) ops.createIndex(BY_BOARD, 'board');
  if (!names.contains(TABS)) db.createObjectStore(TABS, { keyPath: 'tab' });
  if (!names.contains(V1_OPS)) return;
  const old = tx.objectStore(V1_OPS).getAll();
  old.onsuccess = () => {
    for (const v of old.result as Array<Record<string, unknown>>) {
      const bytes = asBytes(v.bytes);
      // A row that does not decode still moves; adoption drops it later.
      ops.put({ board: v.board, tab: LEGACY_TAB, seq: v.seq, opId: v.opId, pageId: opOf(bytes)?.pageId ?? '', bytes });
    }
    db.deleteObjectStore(V1_OPS);
  };
}

/** One connection per factory for the whole page; a failed open is tried again next time. */
export function openDb(factory: IDBFactory | undefined): Promise<IDBDatabase> {
  if (!factory) return Promise.reject(new Error('no IndexedDB'));
  const known = opened.get(factory);
  if (known) return known;
  const opening: Promise<IDBDatabase> = new Promise((resolve, reject) => {
    const req = factory.open(DB_NAME, DB_VERSION);
    req.onupgradeneeded = () => {
      if (req.transaction) upgrade(req.result, req.transaction);
    };
    req.onsuccess = () => {
      const db = req.result;
      const forget = () => {
        if (opened.get(factory) === opening) opened.delete(factory);
      };
      // Step aside for a newer version in another tab; the next call reopens.
      db.onversionchange = () => {
        forget();
        db.close();
      };
      db.onclose = forget;
      resolve(db);
    };
    req.onerror = () => reject(req.error ?? new Error('open failed'));
  });
  opened.set(factory, opening);
  opening.catch(() => {
    if (opened.get(factory) === opening) opened.delete(factory);
  });
  return opening;
}

type Step = <R>(req: IDBRequest<R>, then: (result: R) => void) => void;

/**
 * Runs `body` in one transaction and answers what its getter gives once the
 * transaction has committed. Work goes through request callbacks, not
 * promises, so that the transaction stays active between steps everywhere;
 * a throw in a step aborts the whole transaction.
 */
function transact<T>(
  db: IDBDatabase,
  stores: string[],
  mode: IDBTransactionMode,
  body: (tx: IDBTransaction, step: Step) => () => T,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const tx = db.transaction(stores, mode);
    let failure: { error: unknown } | undefined;
    let result: (() => T) | undefined;
    const fail = (error: unknown) => {
      failure ??= { error };
      try {
        tx.abort();
      } catch {
        // Already finished.
      }
    };
    tx.oncomplete = () => {
      try {
        resolve(result ? result() : (undefined as T));
      } catch (e) {
        reject(e);
      }
    };
    tx.onabort = () => reject(failure ? failure.error : (tx.error ?? new Error('transaction aborted')));
    const step: Step = (req, then) => {
      req.onsuccess = () => {
        try {
          then(req.result);
        } catch (e) {
          fail(e);
        }
      };
    };
    try {
      result = body(tx, step);
    } catch (e) {
      fail(e);
    }
  });
}

function rowOf(v: unknown): QueueRow | null {
  if (typeof v !== 'object' || v === null) return null;
  const r = v as Record<string, unknown>;
  if (typeof r.board !== 'string' || typeof r.tab !== 'string' || typeof r.seq !== 'number') return null;
  const row: QueueRow = {
    board: r.board,
    tab: r.tab,
    seq: r.seq,
    opId: typeof r.opId === 'string' ? r.opId : '',
    pageId: typeof r.pageId === 'string' ? r.pageId : '',
    bytes: asBytes(r.bytes),
  };
  if (typeof r.at === 'number') row.at = r.at;
  return row;
}

function tabOf(v: unknown): TabRow | null {
  if (typeof v !== 'object' || v === null) return null;
  const r = v as Record<string, unknown>;
  if (typeof r.tab !== 'string') return null;
  const row: TabRow = { tab: r.tab, at: typeof r.at === 'number' ? r.at : Number.NaN };
  if (typeof r.proc === 'string') row.proc = r.proc;
  return row;
}

const keyOf = (row: QueueRow): Key => [row.board, row.tab, row.seq];

function rowsIn(values: unknown[]): QueueRow[] {
  const rows: QueueRow[] = [];
  for (const v of values) {
    const row = rowOf(v);
    if (row) rows.push(row);
  }
  return rows;
}

function boardRows(tx: IDBTransaction, step: Step, board: string, then: (rows: QueueRow[]) => void): void {
  step(tx.objectStore(OPS).index(BY_BOARD).getAll(board), (values) => then(rowsIn(values)));
}

// "legacy" first, then by session id, each session by seq.
function adoptionOrder(a: QueueRow, b: QueueRow): number {
  if (a.tab !== b.tab) {
    if (a.tab === LEGACY_TAB) return -1;
    if (b.tab === LEGACY_TAB) return 1;
    return a.tab < b.tab ? -1 : 1;
  }
  return a.seq - b.seq;
}

// ---- sessions ----

const leased = new Set<IndexedDBQueue>();
let pagehideHooked = false;

// A hidden page may never come back; give its leases up so that another tab
// or the next start takes the ops over at once instead of after 20 s.
function hookPagehide(): void {
  if (pagehideHooked) return;
  pagehideHooked = true;
  const target = globalThis as { addEventListener?: (type: string, fn: () => void) => void };
  if (typeof target.addEventListener !== 'function') return;
  target.addEventListener('pagehide', () => {
    for (const q of [...leased]) void q.release();
  });
}

export interface IndexedDBQueueOptions {
  /** Session id; a fresh one by default. */
  tab?: string;
  now?: () => number;
  /** false: no lease renewal of its own (tests, read-only use). */
  beat?: boolean;
  /** The page is the only one (desktop shell): leases of other processes are dead at once. */
  sole?: boolean;
  proc?: string;
}

interface Held {
  seq: number;
  size: number;
}

interface Adopted {
  ops: Op[];
  held: Array<[opId: string, held: Held]>;
}

export class IndexedDBQueue implements QueueStore {
  static available(): boolean {
    try {
      return typeof indexedDB !== 'undefined' && indexedDB !== null;
    } catch {
      return false;
    }
  }

  readonly boardId: string;
  readonly tab: string;
  private readonly factory: IDBFactory | undefined;
  private readonly now: () => number;
  private readonly beat: boolean;
  private readonly sole: boolean;
  private readonly proc: string;
  /** This session's rows of the board by op id, so an Ack deletes without reading. */
  private readonly held = new Map<string, Held>();
  private total: number | null = null;
  private sizeCalls = 0;
  private released = false;
  private timer: ReturnType<typeof setInterval> | undefined;
  private readonly lanes = new CommandLanes();

  constructor(boardId: string, factory: IDBFactory | undefined = globalThis.indexedDB, options: IndexedDBQueueOptions = {}) {
    this.boardId = boardId;
    this.factory = factory;
    this.tab = options.tab ?? randomId();
    this.now = options.now ?? Date.now;
    this.beat = options.beat ?? true;
    this.sole = options.sole ?? false;
    this.proc = options.proc ?? PROC;
    if (this.beat) void this.startBeat();
  }

  private startBeat(): Promise<void> {
    hookPagehide();
    leased.add(this);
    clearInterval(this.timer);
    this.timer = setInterval(() => void this.heartbeat(), LEASE_BEAT_MS);
    return this.heartbeat();
  }

  /** Renews the lease. A failed write only risks another session sending the same ops again. */
  async heartbeat(): Promise<void> {
    if (this.released) return;
    try {
      const db = await openDb(this.factory);
      if (this.released) return;
      const row: TabRow = { tab: this.tab, at: this.now(), proc: this.proc };
      await transact(db, [TABS], 'readwrite', (tx) => {
        tx.objectStore(TABS).put(row);
        return () => undefined;
      });
    } catch {
      // See above.
    }
  }

  async release(): Promise<void> {
    clearInterval(this.timer);
    this.timer = undefined;
    leased.delete(this);
    this.released = true;
    try {
      const db = await openDb(this.factory);
      await transact(db, [TABS], 'readwrite', (tx) => {
        tx.objectStore(TABS).delete(this.tab);
        return () => undefined;
      });
    } catch {
      // The lease then dies of age.
    }
  }

  async renew(): Promise<void> {
    if (!this.released) return;
    this.released = false;
    if (this.beat) return this.startBeat();
    return this.heartbeat();
  }

  private liveSessions(tabs: TabRow[], now: number): Set<string> {
    const live = new Set<string>();
    for (const t of tabs) {
      if (!(now - t.at < LEASE_DEAD_MS)) continue;
      // One page per process: another process's lease is left from an earlier run.
      if (this.sole && t.proc !== this.proc) continue;
      live.add(t.tab);
    }
    return live;
  }

  /** Moves dead sessions' rows of the board to this session, numbered after `after`. */
  private adoptIn(tx: IDBTransaction, rows: QueueRow[], tabs: TabRow[], after: number, mine: Set<string>): Adopted {
    const live = this.liveSessions(tabs, this.now());
    const dead = rows.filter((r) => r.tab !== this.tab && !live.has(r.tab)).sort(adoptionOrder);
    const store = tx.objectStore(OPS);
    const out: Adopted = { ops: [], held: [] };
    let n = after;
    for (const row of dead) {
      store.delete(keyOf(row));
      const op = opOf(row.bytes);
      // Corrupt rows go; so does a second copy of an op this session holds.
      if (!op || mine.has(row.opId)) continue;
      mine.add(row.opId);
      n += 1;
      op.clientSeq = u64(n);
      const bytes = encodeOp(op);
      const moved: QueueRow = { board: this.boardId, tab: this.tab, seq: n, opId: row.opId, pageId: row.pageId, bytes };
      if (row.at !== undefined) moved.at = row.at;
      store.put(moved);
      out.ops.push(op);
      out.held.push([row.opId, { seq: n, size: bytes.byteLength }]);
    }
    return out;
  }

  private readRowsAndTabs(tx: IDBTransaction, step: Step, then: (rows: QueueRow[], tabs: TabRow[]) => void): void {
    let rows: QueueRow[] | undefined;
    let tabs: TabRow[] | undefined;
    const both = () => {
      if (rows && tabs) then(rows, tabs);
    };
    boardRows(tx, step, this.boardId, (r) => {
      rows = r;
      both();
    });
    step(tx.objectStore(TABS).getAll(), (values) => {
      tabs = values.map(tabOf).filter((t): t is TabRow => t !== null);
      both();
    });
  }

  async load(): Promise<Op[]> {
    try {
      const db = await openDb(this.factory);
      const { own, adopted } = await transact(db, [OPS, TABS], 'readwrite', (tx, step) => {
        let answer: { own: Adopted; adopted: Adopted } | undefined;
        this.readRowsAndTabs(tx, step, (rows, tabs) => {
          const mine = rows.filter((r) => r.tab === this.tab).sort((a, b) => a.seq - b.seq);
          const own: Adopted = { ops: [], held: [] };
          for (const row of mine) {
            const op = opOf(row.bytes);
            // Answer [] and leave every row where it is.
            if (!op) throw new Error(`corrupt row ${row.seq} of ${this.boardId}`);
            own.ops.push(op);
            own.held.push([row.opId, { seq: row.seq, size: row.bytes.byteLength }]);
          }
          const last = mine.at(-1)?.seq ?? 0;
          const adopted = this.adoptIn(tx, rows, tabs, last, new Set(mine.map((r) => r.opId)));
          answer = { own, adopted };
        });
        return () => answer ?? { own: { ops: [], held: [] }, adopted: { ops: [], held: [] } };
      });
      this.held.clear();
      for (const [opId, h] of [...own.held, ...adopted.held]) this.held.set(opId, h);
      // Renumbered ops re-encode to other sizes.
      this.total = null;
      return [...own.ops, ...adopted.ops];
    } catch {
      return [];
    }
  }

  async adopt(after: number): Promise<Op[]> {
    try {
      const db = await openDb(this.factory);
      const adopted = await transact(db, [OPS, TABS], 'readwrite', (tx, step) => {
        let answer: Adopted = { ops: [], held: [] };
        this.readRowsAndTabs(tx, step, (rows, tabs) => {
          const mine = rows.filter((r) => r.tab === this.tab);
          const start = mine.reduce((m, r) => Math.max(m, r.seq), after);
          answer = this.adoptIn(tx, rows, tabs, start, new Set(mine.map((r) => r.opId)));
        });
        return () => answer;
      });
      for (const [opId, h] of adopted.held) this.held.set(opId, h);
      if (adopted.ops.length > 0) this.total = null;
      return adopted.ops;
    } catch {
      return [];
    }
  }

  put(op: Op): Promise<void> {
    const bytes = encodeOp(op);
    const row: QueueRow = {
      board: this.boardId,
      tab: this.tab,
      seq: fromU64(op.clientSeq),
      opId: op.opId,
      pageId: op.pageId,
      bytes,
      at: this.now(),
    };
    return this.lanes.run('', op.opId, async () => {
      const db = await openDb(this.factory);
      const before = this.held.get(op.opId);
      await transact(db, [OPS], 'readwrite', (tx) => {
        const store = tx.objectStore(OPS);
        // A renumbered op keeps one row.
        if (before && before.seq !== row.seq) store.delete([this.boardId, this.tab, before.seq]);
        store.put(row);
        return () => undefined;
      });
      this.held.set(op.opId, { seq: row.seq, size: bytes.byteLength });
      if (this.total !== null) this.total = Math.max(0, this.total + bytes.byteLength - (before?.size ?? 0));
    });
  }

  remove(opId: string): Promise<void> {
    return this.lanes.run('', opId, async () => {
      const db = await openDb(this.factory);
      const mine = this.held.get(opId);
      if (mine) {
        await transact(db, [OPS], 'readwrite', (tx) => {
          tx.objectStore(OPS).delete([this.boardId, this.tab, mine.seq]);
          return () => undefined;
        });
        if (this.held.get(opId) === mine) this.held.delete(opId);
        if (this.total !== null) this.total = Math.max(0, this.total - mine.size);
        return;
      }
      // Not ours (adopted elsewhere, or an earlier session's): find it by id.
      await transact(db, [OPS], 'readwrite', (tx, step) => {
        boardRows(tx, step, this.boardId, (rows) => {
          const store = tx.objectStore(OPS);
          for (const row of rows) if (row.opId === opId) store.delete(keyOf(row));
        });
        return () => undefined;
      });
      this.total = null;
    });
  }

  clear(): Promise<void> {
    return this.lanes.barrier('', async () => {
      this.held.clear();
      this.total = null;
      const db = await openDb(this.factory);
      await transact(db, [OPS], 'readwrite', (tx, step) => {
        const store = tx.objectStore(OPS);
        step(store.index(BY_BOARD).getAllKeys(this.boardId), (keys) => {
          for (const key of keys) if (Array.isArray(key) && key[1] === this.tab) store.delete(key);
        });
        return () => undefined;
      });
    });
  }

  async bytes(): Promise<number> {
    this.sizeCalls += 1;
    // Rescans also catch other sessions' rows; the limit need not be exact in between.
    if (this.total === null || this.sizeCalls === 1 || this.sizeCalls % BYTES_RESCAN === 0) {
      try {
        const db = await openDb(this.factory);
        this.total = await transact(db, [OPS], 'readonly', (tx, step) => {
          let sum = 0;
          boardRows(tx, step, this.boardId, (rows) => {
            for (const row of rows) sum += row.bytes.byteLength;
          });
          return () => sum;
        });
      } catch {
        return 0;
      }
    }
    return Math.max(0, this.total ?? 0);
  }

  async since(): Promise<number | null> {
    try {
      const db = await openDb(this.factory);
      return await transact(db, [OPS], 'readonly', (tx, step) => {
        let oldest: number | null = null;
        boardRows(tx, step, this.boardId, (rows) => {
          for (const row of rows) if (row.at !== undefined && (oldest === null || row.at < oldest)) oldest = row.at;
        });
        return () => oldest;
      });
    } catch {
      return null;
    }
  }
}

/**
 * Deletes every row, of any session, of the boards that `keep` rejects and
 * answers the boards that keep rows. [] on any storage error.
 */
export async function pruneQueued(
  keep: (boardId: string) => boolean,
  factory: IDBFactory | undefined = IndexedDBQueue.available() ? indexedDB : undefined,
): Promise<string[]> {
  try {
    const db = await openDb(factory);
    return await transact(db, [OPS], 'readwrite', (tx, step) => {
      const kept: string[] = [];
      const store = tx.objectStore(OPS);
      step(store.getAllKeys(), (keys) => {
        const verdict = new Map<string, boolean>();
        for (const key of keys) {
          const board = Array.isArray(key) ? key[0] : undefined;
          if (typeof board !== 'string') continue;
          let keeps = verdict.get(board);
          if (keeps === undefined) {
            keeps = keep(board);
            verdict.set(board, keeps);
            if (keeps) kept.push(board);
          }
          if (!keeps) store.delete(key);
        }
      });
      return () => kept;
    });
  } catch {
    return [];
  }
}

/** What the database holds, board by board. [] on any storage error. */
export async function queueSummary(
  factory: IDBFactory | undefined = IndexedDBQueue.available() ? indexedDB : undefined,
): Promise<QueueSummary[]> {
  try {
    const db = await openDb(factory);
    return await transact(db, [OPS], 'readonly', (tx) => {
      const boards = new Map<string, { ops: number; pageIds: Set<string> }>();
      const cursor = tx.objectStore(OPS).openCursor();
      // Row by row: the bytes of all boards need not be in memory at once.
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) return;
        const row = rowOf(at.value);
        if (row) {
          let b = boards.get(row.board);
          if (!b) boards.set(row.board, (b = { ops: 0, pageIds: new Set() }));
          b.ops += 1;
          if (row.pageId !== '') b.pageIds.add(row.pageId);
        }
        at.continue();
      };
      return () => [...boards].map(([boardId, b]) => ({ boardId, ops: b.ops, pageIds: [...b.pageIds] }));
    });
  } catch {
    return [];
  }
}
