// A fake pdf.js for the cache's tests: documents by address, pages of given
// sizes, a log of what was drawn and how many draws ran at once.

import type { PdfCacheEnv, PdfCanvas, PdfContext, PdfDocLike, PdfUrlOpen } from './cache';

export interface FakeDoc {
  pages: number;
  /** Page size in points; 1600 × 900 unless given. */
  size?: (page: number) => { width: number; height: number };
  /** Reading a page fails (as range reads of an expired address do). */
  expired?: boolean;
  /** Reading a page fails and the document can read no more. */
  broken?: boolean;
}

export interface FakePdf {
  open: PdfUrlOpen;
  env: PdfCacheEnv;
  /** Page numbers (with the document's address) in the order they were drawn. */
  drawn: string[];
  opened: string[];
  destroyed: string[];
  maxAtOnce: number;
  /** Runs the idle callbacks waiting now; answers how many ran. */
  runIdle(): number;
  /** Open requests fail this many more times. */
  failOpens: number;
  canvases: PdfCanvas[];
}

export function fakePdf(docOf: (url: string) => FakeDoc | null): FakePdf {
  const idle: (() => void)[] = [];
  let active = 0;
  const f: FakePdf = {
    drawn: [],
    opened: [],
    destroyed: [],
    maxAtOnce: 0,
    failOpens: 0,
    canvases: [],
    runIdle() {
      const now = idle.splice(0);
      for (const fn of now) fn();
      return now.length;
    },
    open: async (url) => {
      f.opened.push(url);
      const s = docOf(url);
      if (f.failOpens > 0) {
        f.failOpens -= 1;
        throw new Error('network');
      }
      if (!s) throw new Error('403');
      let broken = false;
      const doc: PdfDocLike = {
        numPages: s.pages,
        get broken() {
          return broken;
        },
        getPage: async (n) => {
          if (s.expired) throw new Error('Unexpected server response (403)');
          if (s.broken) {
            broken = true;
            throw new Error('pdf: 403');
          }
          const size = s.size?.(n) ?? { width: 1600, height: 900 };
          return {
            getViewport: ({ scale }) => ({ width: size.width * scale, height: size.height * scale }),
            render: () => {
              active += 1;
              f.maxAtOnce = Math.max(f.maxAtOnce, active);
              f.drawn.push(`${url}#${n}`);
              return { promise: Promise.resolve().then(() => void (active -= 1)) };
            },
          };
        },
        destroy: () => void f.destroyed.push(url),
      };
      return doc;
    },
    env: {
      makeCanvas(width, height) {
        const canvas: PdfCanvas = { width, height };
        f.canvases.push(canvas);
        const ctx: PdfContext = { fillStyle: '', fillRect() {}, drawImage() {} };
        return { canvas, ctx };
      },
      idle: (fn) => void idle.push(fn),
      devicePixelRatio: () => 1,
    },
  };
  return f;
}
