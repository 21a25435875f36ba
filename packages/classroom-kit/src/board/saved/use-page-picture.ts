// A card's first-page picture: rebuilt from the board's snapshot and ops
// only once the card comes near the screen, a few at a time so a long list
// scrolls freely, and painted again whenever one of its images arrives.

import { useEffect, useState, type RefObject } from 'react';
import { readChalkPalette, readPalette } from '../render/colors';
import { thumbnail } from '../render/thumbs';
import type { PageState } from '../model/types';
import { bgImageKey, type ImageCache } from '../watch/image-cache';
import { loadPageState, type CollabFetchers } from '../watch/page-state';

export const PICTURE_W = 320;
export const PICTURE_H = 180;
/** Pages rebuilt at the same time. */
export const PICTURES_AT_ONCE = 3;

export type PictureState = { kind: 'none' } | { kind: 'painting' } | { kind: 'ready'; url: string } | { kind: 'failed' };

const NO_PICTURE: PictureState = { kind: 'none' };

export interface PictureSource {
  fetchers: CollabFetchers;
  images: ImageCache;
  /** (workspace, page) → the assigned background's address, or null. */
  pageBackground?: (workspaceId: string, pageId: string) => Promise<string | null> | string | null;
  queue: LoadQueue;
}

/** Runs at most `limit` loads at once, in the order they were asked for. */
export class LoadQueue {
  private running = 0;
  private readonly waiting: (() => void)[] = [];
  constructor(private readonly limit = PICTURES_AT_ONCE) {}

  run<T>(job: () => Promise<T>): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      const start = () => {
        this.running++;
        job()
          .then(resolve, reject)
          .finally(() => {
            this.running--;
            this.waiting.shift()?.();
          });
      };
      if (this.running < this.limit) start();
      else this.waiting.push(start);
    });
  }
}

/** True once the element has come within a screen of the view. */
function useNearView(ref: RefObject<Element | null>): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (near || !el) return;
    if (typeof IntersectionObserver === 'undefined') {
      setNear(true);
      return;
    }
    const io = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setNear(true);
    }, { rootMargin: '100% 0px' });
    io.observe(el);
    return () => io.disconnect();
  }, [ref, near]);
  return near;
}

export function usePagePicture(ref: RefObject<Element | null>, workspaceId: string, pageId: string | null, src: PictureSource): PictureState {
  const near = useNearView(ref);
  const [state, setState] = useState<PictureState>(pageId ? { kind: 'painting' } : { kind: 'none' });
  useEffect(() => {
    if (!pageId || !near) return;
    let live = true;
    let page: PageState | null = null;
    const used = new Set<string>();
    const lookup = (key: string) => {
      used.add(key);
      return src.images.lookup(key) as CanvasImageSource | null;
    };
    const paint = () => {
      if (!live || !page) return;
      const url = thumbnail(page, readPalette(), lookup, PICTURE_W, PICTURE_H, undefined, readChalkPalette());
      setState(url ? { kind: 'ready', url } : { kind: 'failed' });
    };
    const off = src.images.onLoad((key) => {
      if (used.has(key)) paint();
    });
    src.queue
      .run(async () => {
        if (!live) return null;
        const bg = src.pageBackground ? await Promise.resolve(src.pageBackground(workspaceId, pageId)).catch(() => null) : null;
        const loaded = await loadPageState(src.fetchers, workspaceId, pageId);
        if (bg) {
          const key = bgImageKey(pageId);
          src.images.seedResolver(key, () => bg);
          loaded.bg = key;
        }
        return loaded;
      })
      .then(
        (p) => {
          page = p;
          paint();
        },
        () => {
          if (live) setState({ kind: 'failed' });
        },
      );
    return () => {
      live = false;
      off();
    };
  }, [near, workspaceId, pageId, src]);
  return pageId ? state : NO_PICTURE;
}
