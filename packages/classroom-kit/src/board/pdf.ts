// PDF pages drawn with the application's pdf.js opener through one shared,
// bounded cache. Imported as '@moravine/classroom-kit/board/pdf'.

export * from './pdf/urls';
export * from './pdf/sizes';
export { PDF_DOCS_MAX, PDF_PAGES_MAX, PDF_SMALL_MAX, type PdfDocLike, type PdfPageLike, type PdfUrlOpen, type PdfImageState } from './pdf/cache';
export * from './pdf/shared';
