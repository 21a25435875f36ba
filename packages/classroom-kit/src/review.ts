// The session review's pieces of the kit. Imported as '@moravine/classroom-kit/review'.

export { PdfView, type PdfViewProps, type PdfViewSource } from './review/PdfView';
export { pdfViewCanvasSize, pdfViewKey, pdfViewPageUrl } from './review/pdf-view-size';
