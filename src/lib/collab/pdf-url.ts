// A PDF page address: the signed address of the whole file with the
// suffix `#pdf-page=<n>`, n a whole number from 1.

const SUFFIX = /#pdf-page=(\d+)$/;

export function pdfPageNumber(url: string): number | null {
  const m = SUFFIX.exec(url);
  if (!m) return null;
  const n = Number(m[1]);
  return Number.isSafeInteger(n) && n >= 1 ? n : null;
}

export function isPdfPageUrl(url: string): boolean {
  return pdfPageNumber(url) !== null;
}
