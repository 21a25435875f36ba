// PDF page addresses: the signed address of the whole file with the suffix
// `#pdf-page=<n>`. A re-signed address only changes the query, so the
// document is known by origin + path.

export interface PdfPageRef {
  /** The address without the suffix, as the document is opened with it. */
  url: string;
  /** Origin + path of the file. */
  doc: string;
  page: number;
}

const SUFFIX = /#pdf-page=(\d+)$/;

/** The document key of an address with or without the page suffix. */
export function pdfDocKey(url: string): string {
  try {
    const u = new URL(url);
    return u.origin + u.pathname;
  } catch {
    return url.split('?')[0]!.split('#')[0]!;
  }
}

export function pdfPageOf(url: string): PdfPageRef | null {
  const m = SUFFIX.exec(url);
  if (!m) return null;
  const page = Number(m[1]);
  if (!Number.isSafeInteger(page) || page < 1) return null;
  const bare = url.slice(0, m.index);
  return { url: bare, doc: pdfDocKey(bare), page };
}

export function isPdfPageUrl(url: string): boolean {
  return pdfPageOf(url) !== null;
}

/** Document key + "#" + page number, or null for other addresses. */
export function pdfPageKey(url: string): string | null {
  const r = pdfPageOf(url);
  return r ? `${r.doc}#${r.page}` : null;
}

/** The same file's address for another page. */
export function pdfPageUrl(bare: string, page: number): string {
  return `${bare}#pdf-page=${page}`;
}
