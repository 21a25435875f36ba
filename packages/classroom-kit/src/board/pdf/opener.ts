// The application's PDF opener, registered at start-up. Kept apart from the
// cache so that registering it costs the entry script next to nothing.

import type { PdfUrlOpen } from './cache';

let opener: PdfUrlOpen | null = null;

export function setPdfOpener(open: PdfUrlOpen | null): void {
  opener = open;
}

export function pdfOpener(): PdfUrlOpen | null {
  return opener;
}
