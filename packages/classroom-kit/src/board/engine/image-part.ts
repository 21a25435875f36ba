// Photos on the board: placing one already uploaded (the student's photo
// queue) and the short path of a pasted or dropped file, which uploads
// through the engine's own uploader and then adds the image object.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { hitBox } from '../model/boxes';
import type { BObject, PageState } from '../model/types';
import { nextZKey } from '../model/zkey';
import { clampToPage, freeSpot, IMAGE_MAX_BYTES, photoSize, type Box } from '../student-image/geometry';
import { insertNoticeOf, type ImageNoticeKey } from '../student-image/notices';
import type { EngineNoticeKey } from './notices';
import type { EngineState, PageInfo } from './types';
import type { EngineWiring } from './wiring';
import { decodeImage } from '../student-image/prepare';

export interface ImageHost {
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  page(id: string): PageState | null;
  info(id: string): PageInfo | null;
  writablePage(): string | null;
  mayWrite(): boolean;
  visible(): Box;
  addObject(pageId: string, obj: BObject): string;
  /** Puts the uploaded image into the image store from its URL. */
  putImage(assetId: string, url: string): void;
  selectNew(id: string): void;
  newId(): string;
  now(): number;
  notice(key: EngineNoticeKey): void;
  uploader: ((file: Blob) => Promise<{ assetId: string; url: string }>) | undefined;
  /** Natural size of a pasted photo; rejects when it does not decode. */
  measure(file: Blob): Promise<{ w: number; h: number } | null>;
  loadPage(id: string): void;
  disposed(): boolean;
}

export interface PlacedImage {
  assetId: string;
  url: string;
  w: number;
  h: number;
}

const INSERT_TYPES = new Set(['image/png', 'image/jpeg']);

export class ImagePart {
  constructor(private readonly h: ImageHost) {}

  /** The page a queued photo lands on: the one it was meant for while it can be written, else the one the student may write now. */
  private target(pageId: string): string | null {
    const info = this.h.info(pageId);
    if (this.h.mayWrite() && info && !info.deleted && info.doneAtMs === undefined && this.h.page(pageId)) return pageId;
    return this.h.writablePage();
  }

  private boxFor(pageId: string, natural: { w: number; h: number }, at?: { x: number; y: number }): Box {
    const v = this.h.visible();
    const size = photoSize(v, natural);
    if (at) return clampToPage({ x: at.x - size.w / 2, y: at.y - size.h / 2, ...size });
    const taken: Box[] = [];
    for (const o of this.h.page(pageId)?.objects.values() ?? []) {
      const b = hitBox(o);
      if (Number.isFinite(b.x0) && Number.isFinite(b.x1)) taken.push({ x: b.x0, y: b.y0, w: b.x1 - b.x0, h: b.y1 - b.y0 });
    }
    return clampToPage({ ...freeSpot(v, size, taken), ...size });
  }

  private add(pageId: string, assetId: string, url: string, box: Box): string {
    this.h.putImage(assetId, url);
    const obj: BObject = {
      id: this.h.newId(),
      type: ObjectType.IMAGE,
      groupId: '',
      zKey: nextZKey(this.h.page(pageId), this.h.now()),
      props: { points: [], assetId, box },
    } as BObject;
    if (!this.h.addObject(pageId, obj)) return '';
    if (pageId === this.h.state().viewPageId) this.h.selectNew(obj.id);
    return obj.id;
  }

  /**
   * Whether an uploaded photo can be placed now, only once a page has
   * loaded (its load is asked for here), or not at all.
   */
  placeable(pageId: string): 'now' | 'later' | 'never' {
    if (this.h.disposed() || this.h.state().closed) return 'never';
    if (this.target(pageId)) return 'now';
    const wanted = this.h.info(pageId);
    if (wanted && !wanted.deleted && wanted.doneAtMs === undefined && (wanted.load === 'idle' || wanted.load === 'loading')) {
      if (wanted.load === 'idle') this.h.loadPage(pageId);
      return 'later';
    }
    const viewed = this.h.info(this.h.state().viewPageId);
    return viewed && (viewed.load === 'idle' || viewed.load === 'loading') ? 'later' : 'never';
  }

  placeImage(pageId: string, image: PlacedImage): boolean {
    if (this.h.disposed()) return false;
    const target = this.target(pageId);
    if (!target) return false;
    return this.add(target, image.assetId, image.url, this.boxFor(target, image)) !== '';
  }

  /** A pasted or dropped file: checked, uploaded, then added centred on `at` (or on the view). */
  async insertImage(file: Blob, at?: { x: number; y: number }): Promise<boolean> {
    const pageId = this.h.writablePage();
    const upload = this.h.uploader;
    if (!pageId || !upload) return false;
    const refuse = (key: ImageNoticeKey) => (this.h.notice(key), false);
    if (!INSERT_TYPES.has(file.type)) return refuse('bImgType');
    if (file.size > IMAGE_MAX_BYTES) return refuse('bImgBig');
    const natural = await this.h.measure(file).catch(() => undefined);
    if (natural === undefined) return refuse('bImgBroken');
    const v = this.h.visible();
    const box = this.boxFor(pageId, natural ?? { w: 4, h: 3 }, at ?? { x: v.x + v.w / 2, y: v.y + v.h / 2 });
    this.h.set({ uploading: true });
    try {
      const up = await upload(file);
      if (this.h.disposed()) return false;
      const landed = this.target(pageId);
      if (!landed) return false;
      return this.add(landed, up.assetId, up.url, box) !== '';
    } catch (e) {
      if (!this.h.disposed()) this.h.notice(insertNoticeOf(e));
      return false;
    } finally {
      if (!this.h.disposed()) this.h.set({ uploading: false });
    }
  }
}

/** The natural size of a file, by the page's decoder; null where nothing can decode (no page). */
async function measureFile(file: Blob): Promise<{ w: number; h: number } | null> {
  if (typeof createImageBitmap !== 'function' && typeof Image === 'undefined') return null;
  const d = await decodeImage(file);
  d.close();
  return { w: d.w, h: d.h };
}

export function imageHostOf(e: EngineWiring, x: Pick<ImageHost, 'visible' | 'putImage' | 'selectNew'>): ImageHost {
  return {
    ...x,
    state: e.state,
    set: e.set,
    page: e.page,
    info: (id) => e.slots.get(id)?.info ?? null,
    writablePage: () => (e.writable() ? e.state().viewPageId : null),
    mayWrite: () => e.state().canWrite && !e.state().closed,
    addObject: (pageId, obj) => e.addObject(pageId, obj),
    newId: e.newId,
    now: e.now,
    notice: (key) => e.notice(key),
    uploader: e.o.uploadImage,
    measure: e.o.measureImage ?? measureFile,
    loadPage: (id) => void e.loadPage(id),
    disposed: e.disposed,
  };
}
