// Opens PDF files for the kit's page cache with pdf.js. The library loads
// on first use as its own chunk (the build for older engines, which the web
// view needs); its worker, decoders, fonts and character maps are files of
// the application. Files are read in ranges: streaming and automatic
// fetching are off, so one page of a large file reads only what it needs.

import type { PdfDocLike, PdfUrlOpen } from '@moravine/classroom-kit/board/pdf/cache';
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';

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

/** One worker for every document; a new one once it was destroyed. */
function sharedWorker(pdfjs: PdfJs): Worker {
  if (!worker || worker.destroyed) worker = new pdfjs.PDFWorker({ port: new globalThis.Worker(workerUrl, { type: 'module' }) as never });
  return worker;
}

/** Where the version's own files lie under the application's base path. */
export function pdfjsAssetBase(version: string, base = import.meta.env.BASE_URL): string {
  const root = new URL(base, globalThis.location?.href ?? 'http://localhost/').href;
  return `${root.replace(/\/?$/, '/')}assets/pdfjs/${version}/`;
}

export const openPdfUrl: PdfUrlOpen = async (url) => {
  const pdfjs = await loadLib();
  const files = pdfjsAssetBase(pdfjs.version);
  const task = pdfjs.getDocument({
    url,
    worker: sharedWorker(pdfjs),
    enableXfa: false,
    disableStream: true,
    disableAutoFetch: true,
    wasmUrl: `${files}wasm/`,
    standardFontDataUrl: `${files}standard_fonts/`,
    cMapUrl: `${files}cmaps/`,
    cMapPacked: true,
  });
  let doc;
  try {
    doc = await task.promise;
  } catch (e) {
    void task.destroy();
    throw e;
  }
  const disabled = pdfjs.AnnotationMode.DISABLE;
  const answer: PdfDocLike = {
    numPages: doc.numPages,
    getPage: async (n) => {
      const page = await doc.getPage(n);
      return {
        getViewport: (o) => page.getViewport(o),
        render: (o) =>
          page.render({
            canvasContext: o.canvasContext as unknown as CanvasRenderingContext2D,
            canvas: o.canvas as HTMLCanvasElement,
            viewport: o.viewport as ReturnType<typeof page.getViewport>,
            annotationMode: disabled,
          }),
        cleanup: () => void page.cleanup(),
      };
    },
    destroy: () => task.destroy(),
  };
  return answer;
};
