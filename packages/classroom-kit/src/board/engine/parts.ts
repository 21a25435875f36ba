// The engine's parts that act on whole entries of work and on pages:
// undo, page commands, received clears, refusals and permission notices,
// the image store and thumbnails, and the group's writers. Built once
// over the engine's internals and plugged into its seams.

import type { IntXf } from '../transform';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { PageChange, PageState } from '../model/types';
import type { OpDelivery } from '../sync/board-sync';
import type { BoardSync } from '../sync/board-sync';
import { InkWriters } from '../writers/writers';
import { defaultImageLoad } from '../watch/image-cache';
import { pdfImageState, pdfImageUrl, renderPdfPage } from '../pdf/shared';
import { isPdfPageUrl } from '../pdf/urls';
import { ReceivedClears } from './clears';
import { ImageStore } from './images';
import type { EngineNoticeKey } from './notices';
import type { Outbox } from './outbox';
import { PageCommands } from './page-commands';
import { strip, publishStrip, type Slots } from './pages';
import { Refusals } from './refusals';
import type { DrawingHandle, EngineSeams } from './seams';
import { canvasThumbPainter } from './thumb-painter';
import { browserIdle, nearestFirst, THUMB_PRIME_AROUND, THUMB_PRIME_PARALLEL, Thumbs, thumbSize } from './thumbs';
import { PAGE_IMAGE_WAIT_MS, type BoardKind, type DrawLayer, type EngineOptions, type EngineState, type EngineTimers, type Viewer } from './types';
import { UndoCommands } from './undo-commands';
import { TeacherCommands } from './teacher';
import { authorTagsOf, tagsFading } from './authors';
import type { AuthorTag } from '../writers/writers';

const PDF_PAGE = /#pdf-page=\d+$/;

export interface EngineInner {
  o: EngineOptions;
  kind: BoardKind;
  viewer: Viewer;
  owner: boolean;
  timers: EngineTimers;
  now(): number;
  sync: BoardSync;
  slots: Slots;
  outbox: Outbox;
  seams: EngineSeams;
  newId(): string;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  emitDraw(layer: DrawLayer): void;
  page(id: string): PageState | null;
  ownersOf(pageId: string): Map<string, string>;
  pagePosition(id: string): number;
  loadPage(id: string): Promise<void>;
  reloadPage(id: string): void;
  transformObjects(pageId: string, ids: readonly string[], xf: IntXf): string;
  drawing(): DrawingHandle | null;
  endDrawing(commit: boolean): void;
  ownStrokeId(): string | null;
  endErase(): void;
  permActor(): { uid: string; at: number } | null;
  lastDropAt(): number | null;
  clearsOf(pageId: string): readonly { seq: number; online: boolean }[];
  labelOf(uid: string): string;
  nameOf(uid: string): string;
  /** The session's teachers and assistants, as last given. */
  staff(): ReadonlySet<string>;
  /** How the leading teacher is called, as last given. */
  leadLabel(): string;
}

export interface EngineParts {
  undo: UndoCommands;
  pages: PageCommands;
  refusals: Refusals;
  clears: ReceivedClears;
  images: ImageStore;
  thumbs: Thumbs;
  writers: InkWriters;
  teacher: TeacherCommands;
  setPresenting(on: boolean): void;
  /** The group's board is on the class's stage by the room's word. */
  presenting(): boolean;
  noteAdded(id: string): void;
  /** An op caught up while a page loads: a clear is kept, a restore put back from what was kept. */
  caughtUp(pageId: string, page: PageState, change: PageChange, seq: number): void;
  authorTags(): AuthorTag[];
  staticAuthorTags(pageId: string): AuthorTag[];
  authorTagsFading(): boolean;
  dispose(): void;
}

/** Keys of the images a page draws: its locked background and inserted images. */
export function imageKeysOf(page: PageState, bgKey: string | null): string[] {
  const keys = new Set<string>();
  if (bgKey) keys.add(bgKey);
  if (page.bg) keys.add(page.bg);
  for (const o of page.objects.values()) if (o.type === ObjectType.IMAGE && o.props.assetId) keys.add(o.props.assetId);
  return [...keys];
}

function ratioOfImage(img: unknown): number | null {
  const i = img as { naturalWidth?: number; naturalHeight?: number; width?: number; height?: number } | null;
  const w = i?.naturalWidth || i?.width;
  const h = i?.naturalHeight || i?.height;
  return w && h ? w / h : null;
}

export function buildParts(e: EngineInner): EngineParts {
  const o = e.o;
  const writers = new InkWriters(e.timers, e.now);
  const publish = () => e.set({ pages: publishStrip(e.slots) });
  const repaint = (pageId: string) => {
    if (pageId === e.state().viewPageId) e.emitDraw('static');
    thumbs.schedule(pageId);
  };
  let presenting = false;

  const undo = new UndoCommands({
    viewer: e.viewer,
    state: e.state,
    set: e.set,
    page: e.page,
    ownerOf: (p, id) => e.ownersOf(p).get(id),
    setOwner: (p, id, uid) => e.ownersOf(p).set(id, uid),
    send: (op, revert) => e.outbox.send(op, revert),
    trackTransform: (opId, pageId, ids, xf) => e.outbox.transforms.set(opId, { pageId, ids: [...ids], xf }),
    moveObjects: (pageId, ids, xf) => e.transformObjects(pageId, ids, xf),
    repaint,
    notice: e.notice,
    pagePosition: e.pagePosition,
    finishEdits: (eraser) => {
      e.seams.closeEdits();
      if (eraser) e.endErase();
    },
    entryHandled: (entry) => teacher.entryHandled(entry),
    newId: e.newId,
  });

  const pages = new PageCommands({
    kind: e.kind,
    viewer: e.viewer,
    owner: e.owner,
    slots: e.slots,
    outbox: e.outbox,
    state: e.state,
    set: e.set,
    newId: e.newId,
    loadPage: e.loadPage,
    closeEdits: () => e.seams.closeEdits(),
    endStroke: () => e.endDrawing(true),
    notice: e.notice,
    thumbnailNow: (id) => thumbs.schedule(id, true),
    presenting: () => presenting,
  });

  const refusals = new Refusals({
    kind: e.kind,
    viewer: e.viewer,
    timers: e.timers,
    now: e.now,
    state: e.state,
    set: e.set,
    notice: e.notice,
    staffLabel: e.labelOf,
    nameOf: e.nameOf,
    leadLabel: e.leadLabel,
    permActor: e.permActor,
    pending: () => e.sync.getState().pending,
    clearsOf: e.clearsOf,
    lastDropAt: e.lastDropAt,
    stopWriting: () => {
      const h = e.drawing();
      const stroke = h?.kind === 'stroke' ? (e.ownStrokeId() ?? h.pageId) : null;
      const formulaKept = e.seams.keepMath();
      if (h) e.endDrawing(false);
      e.seams.cancelDrags();
      e.endErase();
      e.seams.dropLive(null);
      e.seams.closeEdits();
      if (e.state().tool === 'text') e.set({ tool: 'pen' });
      e.emitDraw('live');
      return { stroke, formulaKept };
    },
    cancelDrags: () => e.seams.cancelDrags(),
    dropOwnLaser: () => e.seams.dropOwnLaser(),
    pageLimit: () => pages.limit(),
  });

  const clears = new ReceivedClears({
    kind: e.kind,
    viewer: e.viewer,
    now: e.now,
    viewPageId: () => e.state().viewPageId,
    page: e.page,
    ownerOf: (p, id) => e.ownersOf(p).get(id),
    setOwner: (p, id, uid) => e.ownersOf(p).set(id, uid),
    labelOf: e.labelOf,
    notice: e.notice,
    reloadPage: e.reloadPage,
    repaint: (pageId) => {
      repaint(pageId);
      e.set({});
    },
  });

  const pageOfKey = (key: string) => (key.startsWith('bg:') ? e.slots.get(key.slice(3)) : undefined);
  const images = new ImageStore({
    timers: e.timers,
    load: (url, thumb) => {
      if (o.loadImage) return o.loadImage(url, thumb ? 'thumb' : null);
      // In a page the board's image loading (PDF pages through the PDF cache); elsewhere nothing loads.
      if (isPdfPageUrl(url)) return renderPdfPage(url, { thumb });
      return typeof Image !== 'undefined' ? defaultImageLoad(url) : Promise.reject(new Error('no image loader'));
    },
    sourceOf: (key) => {
      const slot = pageOfKey(key);
      if (slot) {
        if (!slot.bgSource) return null;
        const id = slot.info.id;
        // The signed URL the board read gave serves one load; later loads ask for a fresh one.
        return { once: slot.bgSource, again: () => (slot.bgAsset && o.backgroundUrl ? o.backgroundUrl(id, slot.bgAsset) : slot.bgSource) };
      }
      if (key.startsWith('bg:')) return null;
      return o.assetUrl ? { once: null, again: () => o.assetUrl!(key) } : null;
    },
    isPdfUrl: (url) => PDF_PAGE.test(url),
    // A board shows its loading frame rather than a shrunk page: full resolution is asked for again.
    // Strips and grids keep a small picture and ask again only for a released one, as a thumbnail.
    released: (img, thumb) => {
      const s = pdfImageState(img);
      return s === 'gone' || (s === 'small' && !thumb) ? pdfImageUrl(img) : null;
    },
    ratioOfImage,
    arrived: (key, ratioChanged) => {
      const slot = pageOfKey(key);
      if (slot) {
        const r = images.ratioOf(key);
        if (r !== undefined) slot.info.ratio = r;
        if (slot.info.thumbWait) delete slot.info.thumbWait;
        thumbs.schedule(slot.info.id);
      }
      if (ratioChanged || slot) publish();
      e.emitDraw('static');
      thumbs.schedule(e.state().viewPageId);
    },
    failed: (key, forGood) => {
      e.emitDraw('static');
      if (!forGood) return;
      const slot = pageOfKey(key);
      if (slot) thumbs.drawNow(slot.info.id);
      thumbs.schedule(e.state().viewPageId, true);
    },
  });

  const painter = o.thumbPainter ?? canvasThumbPainter(o.palette ?? {});
  const thumbs = new Thumbs({
    timers: e.timers,
    now: e.now,
    idle: o.idle ?? browserIdle,
    painter,
    job: (pageId) => {
      const slot = e.slots.get(pageId);
      if (!slot || slot.info.deleted) return null;
      if (slot.bgKey && !images.hasImage(slot.bgKey) && !slot.info.thumb) return 'wait';
      if (!slot.page && !slot.pdf) return null;
      const size = thumbSize(slot.bgKey ? images.ratioOf(slot.bgKey) : undefined);
      return { page: slot.page, bgKey: slot.bgKey, ...size };
    },
    requestBackground: (pageId) => {
      const slot = e.slots.get(pageId);
      if (!slot?.bgKey) return;
      if (slot.pdf) prime.push(pageId), runPrime();
      else images.lookup(slot.bgKey);
    },
    hasPdfBackgroundWithoutThumb: (pageId) => {
      const slot = e.slots.get(pageId);
      return !!slot?.pdf && !slot.info.thumb;
    },
    stroking: (pageId) => {
      const h = e.drawing();
      return h?.kind === 'stroke' && h.pageId === pageId;
    },
    setThumb: (pageId, url) => {
      const slot = e.slots.get(pageId);
      if (!slot || slot.info.thumb === url) return;
      slot.info.thumb = url;
      publish();
    },
  });

  // Early thumbnails of PDF pages near the viewed one, two at a time.
  let prime: string[] = [];
  let priming = 0;
  const runPrime = () => {
    while (priming < THUMB_PRIME_PARALLEL && prime.length > 0) {
      const id = prime.shift()!;
      const slot = e.slots.get(id);
      if (!slot?.pdf || !slot.bgKey || slot.info.thumb || images.known(slot.bgKey)) continue;
      priming++;
      void images.loadThumb(slot.bgKey).finally(() => {
        priming--;
        runPrime();
      });
    }
  };
  const primeAround = (pageId: string) => {
    const live = strip(e.slots);
    const at = live.findIndex((p) => p.id === pageId);
    if (at < 0) return;
    const near = nearestFirst(live, at)
      .filter((p) => p.id !== pageId)
      .slice(0, THUMB_PRIME_AROUND * 2)
      .map((p) => p.id);
    prime = [...near, ...prime.filter((id) => !near.includes(id))];
    runPrime();
  };

  // Warming: once, after the first viewed page has loaded, idle pages without a thumbnail load nearest first.
  let warmed = false;
  const warm = () => {
    if (warmed || !painter.ready()) return;
    warmed = true;
    const live = strip(e.slots);
    const at = Math.max(0, live.findIndex((p) => p.id === e.state().viewPageId));
    const queue = nearestFirst(live, at).map((p) => p.id);
    const next = (): void => {
      const id = queue.shift();
      if (id === undefined) return;
      const slot = e.slots.get(id);
      if (!slot || slot.info.thumb || slot.info.load !== 'idle') return next();
      void e.loadPage(id).then(next);
    };
    (o.idle ?? browserIdle)(next);
  };

  const teacher = new TeacherCommands({
    kind: e.kind,
    viewer: e.viewer,
    owner: e.owner,
    staff: e.staff,
    timers: e.timers,
    now: e.now,
    sync: e.sync,
    slots: e.slots,
    outbox: e.outbox,
    undo,
    clears,
    state: e.state,
    set: e.set,
    notice: e.notice,
    page: e.page,
    ownersOf: e.ownersOf,
    nameOf: e.nameOf,
    labelOf: e.labelOf,
    pagePosition: e.pagePosition,
    repaint: (pageId, now) => {
      if (pageId === e.state().viewPageId) e.emitDraw('static');
      thumbs.schedule(pageId, now);
      e.set({});
    },
    repaintLive: () => e.emitDraw('live'),
    publishStrip: publish,
  });

  // Local time each object arrived here, for the fading of name tags.
  const addedAt = new Map<string, number>();
  const tagsFor = (pageId: string, still: boolean): AuthorTag[] => {
    const page = e.page(pageId);
    if (!page) return [];
    return authorTagsOf({
      page,
      owners: e.ownersOf(pageId),
      nameOf: e.nameOf,
      skip: (uid) => !still && e.kind !== 'group' && (e.staff().has(uid) || (uid === e.viewer.id && e.viewer.isTeacher)),
      addedAt: (id) => addedAt.get(id),
      now: e.now(),
      still,
    });
  };
  const tagsShown = () => {
    const st = e.state();
    return st.options.showAuthors || (st.perm.stage !== '' && st.perm.stage === e.viewer.id);
  };

  const s = e.seams;
  s.undoAdd = (pageId, obj) => undo.add(pageId, obj);
  s.undoPush = (entry) => undo.push(entry);
  s.keepUndoOf = (pageId) => undo.keepPage(pageId);
  s.rejected = (reason, op) => refusals.rejected(reason, op);
  s.permChanged = (perm, canWrite, actor) => {
    if (e.staff().has(actor)) teacher.otherEditor(actor);
    refusals.permChanged(perm, canWrite);
  };
  s.late = (d) => teacher.lateOp(d);
  s.resolveOwners = (pageId) => void teacher.resolveOwners(pageId).then(() => e.emitDraw('live'));
  s.cleared = (pageId: string, change: PageChange, d: OpDelivery) => {
    if (change.kind === 'clear') clears.cleared(pageId, change, d);
    teacher.echo(d);
  };
  s.restore = (pageId, clearSeq) => clears.restore(pageId, clearSeq);
  s.images = (pageId, page) => {
    primeAround(pageId);
    return images.waitFor(imageKeysOf(page, e.slots.get(pageId)?.bgKey ?? null), o.pageImageWaitMs ?? PAGE_IMAGE_WAIT_MS);
  };
  s.thumbnail = (pageId) => {
    thumbs.schedule(pageId);
    if (!warmed && pageId === e.state().viewPageId && e.slots.get(pageId)?.info.load === 'ready') warm();
  };
  s.inkWriter = (uid) => writers.note(uid);

  return {
    undo,
    pages,
    refusals,
    clears,
    images,
    thumbs,
    writers,
    teacher,
    noteAdded: (id) => {
      addedAt.set(id, e.now());
      if (addedAt.size > 20000) addedAt.delete(addedAt.keys().next().value!);
    },
    authorTags: () => {
      const pageId = e.state().viewPageId;
      if (!tagsShown()) return [];
      const page = e.page(pageId);
      if (page && !teacher.isComplete(pageId)) void teacher.resolveOwners(pageId).then(() => e.emitDraw('live'));
      return tagsFor(pageId, false);
    },
    staticAuthorTags: (pageId) => tagsFor(pageId, true),
    caughtUp: (pageId, page, change, seq) => {
      if (change.kind === 'clear') clears.save(pageId, seq, change.removed, e.ownersOf(pageId));
      else if (change.kind === 'restore') clears.restoreInto(pageId, page, change.clearSeq);
    },
    authorTagsFading: () => tagsShown() && tagsFading(tagsFor(e.state().viewPageId, false)),
    presenting: () => presenting,
    setPresenting(on: boolean) {
      if (e.kind !== 'group' || presenting === on) return;
      presenting = on;
      const st = e.state();
      const canLaser = on && !st.closed;
      if (!canLaser && st.tool === 'laser') e.seams.dropOwnLaser();
      // The laser waits for the member's own press: presenting starts with it off.
      e.set({ canLaser, ...(!canLaser && st.tool === 'laser' ? { tool: 'pen' as const } : {}) });
    },
    dispose() {
      refusals.dispose();
      thumbs.dispose();
      images.dispose();
      writers.dispose();
      teacher.dispose();
      prime = [];
    },
  };
}
