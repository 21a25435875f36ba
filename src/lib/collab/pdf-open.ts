// Opens PDF files for the kit's page cache with pdf.js. The library loads
// on first use as its own chunk (the build for older engines, which the web
// view needs); its worker, decoders, fonts and character maps are files of
// the application. The file is read in byte ranges only: streaming and
// automatic fetching are off, and the ranges are fetched here, so no whole-
// file read starts (an aborted one would still carry megabytes).

import type { PdfDocLike, PdfUrlOpen } from '@moravine/classroom-kit/board/pdf/cache';
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';
import { readFirstRange, readRange, PDF_RANGE_BYTES } from './pdf-ranges';

type PdfJs = typeof import('pdfjs-dist/legacy/build/pdf.mjs');
type Worker = InstanceType<PdfJs['PDFWorker']>;

let lib: Promise<PdfJs> | null = null;
let worker: Worker | null = null;

function loadLib(): Promise<PdfJs> {
  // A failed load is forgotten so the next call loads again.
  lib ??= import('pdfjs-dist/legacy/build/pdf.mjs').catch((e: unknown) => {
    lib = null;
    throw e;
  });
  return lib;
}

/**
 * One worker for every document; a new one once it was destroyed. pdf.js
 * starts it from the application's own script, and where the engine cannot
 * run it as a worker, parses on the page instead.
 */
function sharedWorker(pdfjs: PdfJs): Worker {
  pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;
  if (!worker || worker.destroyed) worker = new pdfjs.PDFWorker();
  return worker;
}

/** Where the version's own files lie under the application's base path. */
export function pdfjsAssetBase(version: string, base = import.meta.env.BASE_URL): string {
  const root = new URL(base, globalThis.location?.href ?? 'http://localhost/').href;
  return `${root.replace(/\/?$/, '/')}assets/pdfjs/${version}/`;
}

export const openPdfUrl: PdfUrlOpen = async (url) => {
  const [pdfjs, first] = await Promise.all([loadLib(), readFirstRange(url)]);
  const files = pdfjsAssetBase(pdfjs.version);
  const aborts = new AbortController();
  // A refused range (an expired address, a lost network) ends the document: pdf.js would wait for it forever.
  let failure: Error | null = null;
  class Ranges extends pdfjs.PDFDataRangeTransport {
    override requestDataRange(begin: number, end: number): void {
      readRange(url, begin, end, aborts.signal).then(
        (bytes) => this.onDataRange(begin, bytes),
        (e: unknown) => {
          if (aborts.signal.aborted) return;
          failure ??= e instanceof Error ? e : new Error(String(e));
          void task.destroy();
        },
      );
    }
    override abort(): void {
      aborts.abort();
    }
  }
  const task = pdfjs.getDocument({
    range: new Ranges(first.length, first.bytes),
    rangeChunkSize: PDF_RANGE_BYTES,
    worker: sharedWorker(pdfjs),
    enableXfa: false,
    disableStream: true,
    disableAutoFetch: true,
    wasmUrl: `${files}wasm/`,
    standardFontDataUrl: `${files}standard_fonts/`,
    cMapUrl: `${files}cmaps/`,
    cMapPacked: true,
  });
  const why = (e: unknown) => failure ?? e;
  let doc;
  try {
    doc = await task.promise;
  } catch (e) {
    void task.destroy();
    throw why(e);
  }
  const disabled = pdfjs.AnnotationMode.DISABLE;
  const answer: PdfDocLike = {
    numPages: doc.numPages,
    get broken() {
      return failure !== null;
    },
    getPage: async (n) => {
      if (failure) throw failure;
      const page = await doc.getPage(n).catch((e: unknown) => Promise.reject(why(e)));
      return {
        getViewport: (o) => page.getViewport(o),
        render: (o) => {
          const task = page.render({
            canvasContext: o.canvasContext as unknown as CanvasRenderingContext2D,
            canvas: o.canvas as HTMLCanvasElement,
            viewport: o.viewport as ReturnType<typeof page.getViewport>,
            annotationMode: disabled,
          });
          return { promise: task.promise.catch((e: unknown) => Promise.reject(why(e))) };
        },
        cleanup: () => void page.cleanup(),
      };
    },
    destroy: () => task.destroy(),
  };
  return answer;
};
