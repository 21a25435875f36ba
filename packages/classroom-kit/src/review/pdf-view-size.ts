// How large the review draws a PDF page on screen: the box's width in
// device pixels (density 1 to 2), never wider than the cached image.

export function pdfViewCanvasSize(boxWidth: number, dpr: number, image: { width: number; height: number }): { width: number; height: number } {
  if (image.width <= 0 || image.height <= 0 || boxWidth <= 0) return { width: 0, height: 0 };
  const density = Math.min(2, Math.max(1, Number.isFinite(dpr) ? dpr : 1));
  const width = Math.max(1, Math.min(image.width, Math.round(boxWidth * density)));
  return { width, height: Math.max(1, Math.round((width * image.height) / image.width)) };
}

/** The list's identity: a re-signed address (another query) is the same file. */
export function pdfViewKey(url: string): string {
  return url.split(/[?#]/)[0]!;
}

export function pdfViewPageUrl(url: string, page: number): string {
  return `${url.split('#')[0]!}#pdf-page=${page}`;
}
