// PDF pages drawn by the real pdf.js through the kit's page cache, with the
// application's own opener. `window.pdfLab` draws and reads back; with
// `?pdf=<address>` the review's PDF view shows the file.
import { useEffect, useState } from 'react';
import { clearPdfPages, pdfCacheCounts, pdfImageState, pdfInfo, pdfPageBlob, prefetchPdfPage, renderPdfPage, setPdfOpener } from '@moravine/classroom-kit/board/pdf';
import { PdfView } from '@moravine/classroom-kit/review';
import { openPdfUrl } from '../../lib/collab/pdf-open';

export interface PdfLab {
  /** Draws a page; answers its size, state, the colour at its middle and the time it took. */
  render(url: string, o?: { thumb?: boolean; background?: boolean }): Promise<{ width: number; height: number; state: string; middle: number[]; ms: number }>;
  info(url: string): Promise<{ pages: number; ratio: number }>;
  /** The page's PNG for image elements: its type and decoded size. */
  blob(url: string, width?: number): Promise<{ type: string; width: number; height: number }>;
  prefetch(url: string): void;
  counts(): ReturnType<typeof pdfCacheCounts>;
  clear(): void;
}

declare global {
  interface Window {
    pdfLab?: PdfLab;
  }
}

// As the application does at start-up, before anything renders.
setPdfOpener(openPdfUrl);

export function PdfPagesSection() {
  const [url] = useState(() => new URLSearchParams(location.search).get('pdf'));
  useEffect(() => {
    window.pdfLab = {
      async render(u, o) {
        const t0 = performance.now();
        const c = await renderPdfPage(u, o);
        const ms = performance.now() - t0;
        const px = c.getContext('2d')!.getImageData(Math.floor(c.width / 2), Math.floor(c.height / 2), 1, 1).data;
        return { width: c.width, height: c.height, state: pdfImageState(c), middle: [px[0]!, px[1]!, px[2]!], ms };
      },
      info: pdfInfo,
      async blob(u, width) {
        const b = await pdfPageBlob(u, width);
        const bitmap = await createImageBitmap(b);
        return { type: b.type, width: bitmap.width, height: bitmap.height };
      },
      prefetch: prefetchPdfPage,
      counts: pdfCacheCounts,
      clear: clearPdfPages,
    };
    document.getElementById('pdf-lab')!.dataset.ready = 'true';
  }, []);
  return (
    <div id="pdf-lab" style={{ height: 600 }}>
      {url ? <PdfView url={url} /> : null}
    </div>
  );
}
