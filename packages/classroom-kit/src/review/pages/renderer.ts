// Pages of a finished lesson's boards drawn on this machine when the server
// has no picture of them: the board is opened read only (its HTTP readers
// only, the sync never started), an engine without its live cores is built
// off screen and the page is exported as PNG. One job runs at a time, the
// page on view first, and at most a few boards keep an engine at once.

import type { BoardInit } from '../../board/engine/init';
import type { EngineOptions } from '../../board/engine/types';
import type { ExportSource } from '../../board/export/source';
import type { BoardSync } from '../../board/sync/board-sync';
import type { AuthorTag } from '../../board/render/export';
import { isMaterialPage, pageItemOf, type PageKind } from '../logic';

export const REVIEW_ENGINES_MAX = 3;
export const REVIEW_IMAGE_WAIT_MS = 3_000;
export const PAGE_POLL_MS = 100;
export const PAGE_POLL_MAX = 150;

export interface ReviewPageSource {
  viewer: { id: string; isTeacher: boolean };
  openBoard(boardId: string): Promise<{ sync: BoardSync; initial: BoardInit }>;
  assetUrl?: (assetId: string) => string;
  backgroundUrl?: (boardId: string, pageId: string, assetId: string) => string;
  /** How the engine loads an image address (markers the source resolves itself). */
  loadImage?: EngineOptions['loadImage'];
  /** Staff only: a drawn page to keep on the server. */
  onRendered?: (itemId: string, png: Blob) => void;
}

/** What the renderer needs of an engine: the exporter's queries, its pages and an end. */
export interface PageEngine extends ExportSource {
  getState(): { viewPageId: string; pages: readonly { id: string; deleted: boolean; load: string }[] };
  dispose(): void;
  /** The writers' name tags of a page, not fading. */
  staticAuthorTags?(pageId: string): AuthorTag[];
}

export interface RendererDeps {
  makeEngine(o: EngineOptions): PageEngine;
  exportPage(engine: PageEngine, pageId: string, waitMs: number, tags: readonly AuthorTag[]): Promise<Blob | null>;
  createUrl(blob: Blob): string;
  revokeUrl(url: string): void;
  sleep(ms: number): Promise<void>;
}

interface Held {
  ready: Promise<{ engine: PageEngine; sync: BoardSync } | null>;
  used: number;
  closed: boolean;
  /** Set once ready, so a close frees the engine at once. */
  value?: { engine: PageEngine; sync: BoardSync };
}

interface Job {
  itemId: string;
  resolve(url: string | null): void;
}

export class ReviewPageRenderer {
  private readonly results = new Map<string, Promise<string | null>>();
  private readonly urls = new Map<string, string>();
  private readonly pageLists = new Map<string, Promise<{ id: string }[] | null>>();
  private readonly boards = new Map<string, Held>();
  private jobs: Job[] = [];
  private running = false;
  private disposed = false;
  private holds = 0;
  private useCounter = 0;
  private names = new Map<string, string>();

  constructor(
    private readonly source: ReviewPageSource,
    private readonly deps: RendererDeps,
    private readonly maxBoards = REVIEW_ENGINES_MAX,
  ) {}

  /** The page as a blob address; null when it cannot be drawn. */
  image(itemId: string, urgent = false): Promise<string | null> {
    if (this.disposed) return Promise.resolve(null);
    const known = this.results.get(itemId);
    if (known) {
      if (urgent) this.promote(itemId);
      return known;
    }
    const result = new Promise<string | null>((resolve) => {
      const job = { itemId, resolve };
      if (urgent) this.jobs.unshift(job);
      else this.jobs.push(job);
    });
    this.results.set(itemId, result);
    void this.pump();
    return result;
  }

  peek(itemId: string): string | undefined {
    return this.urls.get(itemId);
  }

  /** A tab board's live pages in the engine's order; null when it cannot be opened. */
  boardPages(boardId: string): Promise<{ id: string }[] | null> {
    if (this.disposed) return Promise.resolve(null);
    const known = this.pageLists.get(boardId);
    if (known) return known;
    const list = this.engineFor(boardId, 'material').then((held) =>
      held ? held.engine.getState().pages.filter((p) => !p.deleted).map((p) => ({ id: p.id })) : null,
    );
    this.pageLists.set(boardId, list);
    void list.then((l) => {
      if (l === null && this.pageLists.get(boardId) === list) this.pageLists.delete(boardId);
    });
    return list;
  }

  setNames(names: ReadonlyMap<string, string>): void {
    this.names = new Map(names);
  }

  retain(): void {
    this.holds++;
  }

  /** The last holder gone: disposed on the next turn, unless someone holds it again meanwhile. */
  release(): void {
    this.holds = Math.max(0, this.holds - 1);
    if (this.holds > 0) return;
    setTimeout(() => {
      if (this.holds === 0) this.dispose();
    }, 0);
  }

  get isDisposed(): boolean {
    return this.disposed;
  }

  /** Boards holding an engine (or opening one) now. */
  get heldBoards(): number {
    return this.boards.size;
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const job of this.jobs) job.resolve(null);
    this.jobs = [];
    for (const url of this.urls.values()) this.deps.revokeUrl(url);
    this.urls.clear();
    this.results.clear();
    this.pageLists.clear();
    for (const id of [...this.boards.keys()]) this.close(id);
  }

  private promote(itemId: string): void {
    const i = this.jobs.findIndex((j) => j.itemId === itemId);
    if (i > 0) this.jobs.unshift(...this.jobs.splice(i, 1));
  }

  private async pump(): Promise<void> {
    if (this.running) return;
    this.running = true;
    try {
      while (!this.disposed && this.jobs.length > 0) {
        const job = this.jobs.shift()!;
        let url: string | null = null;
        try {
          url = await this.draw(job.itemId);
        } catch {
          url = null;
        }
        if (this.disposed) {
          if (url) this.deps.revokeUrl(url);
          job.resolve(null);
          continue;
        }
        // A failed draw is forgotten so that opening the item again retries.
        if (url === null) this.results.delete(job.itemId);
        else this.urls.set(job.itemId, url);
        job.resolve(url);
      }
    } finally {
      this.running = false;
    }
  }

  private async draw(itemId: string): Promise<string | null> {
    const ref = pageItemOf(itemId);
    if (!ref) return null;
    const held = await this.engineFor(ref.boardId, ref.kind);
    if (!held || this.disposed) return null;
    const { engine } = held;
    if (!(await this.loaded(engine, ref.pageId))) return null;
    // Staff see who wrote what on a material's pages; students get no name tags.
    const tags = isMaterialPage(itemId) && this.names.size > 0 ? (engine.staticAuthorTags?.(ref.pageId) ?? []) : [];
    const png = await this.deps.exportPage(engine, ref.pageId, REVIEW_IMAGE_WAIT_MS, tags);
    if (!png || this.disposed) return null;
    const url = this.deps.createUrl(png);
    if (!isMaterialPage(itemId)) this.source.onRendered?.(itemId, png);
    return url;
  }

  /** The page loaded; a load already running on another path is waited for, polling. */
  private async loaded(engine: PageEngine, pageId: string): Promise<boolean> {
    const info = engine.pageInfo(pageId);
    if (!info) return false;
    if (info.load !== 'loading') await engine.loadPage(pageId).catch(() => undefined);
    for (let n = 0; n < PAGE_POLL_MAX && engine.pageInfo(pageId)?.load === 'loading'; n++) {
      if (this.disposed) return false;
      await this.deps.sleep(PAGE_POLL_MS);
    }
    return !this.disposed && engine.page(pageId) !== null;
  }

  private engineFor(boardId: string, kind: PageKind): Promise<{ engine: PageEngine; sync: BoardSync } | null> {
    const held = this.boards.get(boardId);
    if (held) {
      held.used = ++this.useCounter;
      return held.ready;
    }
    const entry: Held = { ready: Promise.resolve(null), used: ++this.useCounter, closed: false };
    entry.ready = this.open(boardId, kind, entry).then((v) => {
      if (v) entry.value = v;
      return v;
    });
    this.boards.set(boardId, entry);
    this.evict(boardId);
    return entry.ready;
  }

  private async open(boardId: string, kind: PageKind, entry: Held): Promise<{ engine: PageEngine; sync: BoardSync } | null> {
    let opened: { sync: BoardSync; initial: BoardInit };
    try {
      opened = await this.source.openBoard(boardId);
    } catch {
      if (this.boards.get(boardId) === entry) this.boards.delete(boardId);
      return null;
    }
    if (this.disposed || entry.closed) {
      opened.sync.stop();
      return null;
    }
    try {
      const engine = this.deps.makeEngine(this.engineOptions(boardId, kind, opened));
      const value = { engine, sync: opened.sync };
      entry.value = value;
      return value;
    } catch {
      opened.sync.stop();
      if (this.boards.get(boardId) === entry) this.boards.delete(boardId);
      return null;
    }
  }

  private engineOptions(boardId: string, kind: PageKind, opened: { sync: BoardSync; initial: BoardInit }): EngineOptions {
    const s = this.source;
    const background = s.backgroundUrl
      ? (pageId: string, assetId: string) => s.backgroundUrl!(boardId, pageId, assetId)
      : s.assetUrl
        ? (_pageId: string, assetId: string) => s.assetUrl!(assetId)
        : undefined;
    return {
      sync: opened.sync,
      viewer: { id: s.viewer.id, isTeacher: s.viewer.isTeacher },
      initial: { ...opened.initial, closed: true },
      core: false,
      viewCore: false,
      ink: false,
      ...(kind === 'workspace' ? { workspace: { owner: false } } : {}),
      ...(kind === 'group' ? { group: true } : {}),
      nameOf: (uid) => this.names.get(uid) ?? '',
      ...(s.assetUrl ? { assetUrl: s.assetUrl } : {}),
      ...(background ? { backgroundUrl: background } : {}),
      ...(s.loadImage ? { loadImage: s.loadImage } : {}),
    };
  }

  /** Over the limit: the least recently used board other than the one asked for is closed. */
  private evict(keep: string): void {
    while (this.boards.size > this.maxBoards) {
      let oldest: string | null = null;
      let used = Infinity;
      for (const [id, h] of this.boards) {
        if (id !== keep && h.used < used) {
          used = h.used;
          oldest = id;
        }
      }
      if (oldest === null) return;
      this.close(oldest);
    }
  }

  private close(boardId: string): void {
    const held = this.boards.get(boardId);
    if (!held) return;
    this.boards.delete(boardId);
    this.pageLists.delete(boardId);
    held.closed = true;
    const end = (r: { engine: PageEngine; sync: BoardSync } | null | undefined) => {
      if (!r) return;
      r.engine.dispose();
      r.sync.stop();
    };
    // Still opening: closed once ready.
    if (held.value) end(held.value);
    else void held.ready.then(end);
  }
}
