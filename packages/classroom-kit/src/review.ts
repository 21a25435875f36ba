// The session review's pieces of the kit. Imported as '@moravine/classroom-kit/review'.

export { PdfView, type PdfViewProps, type PdfViewSource } from './review/PdfView';
export { pdfViewCanvasSize, pdfViewKey, pdfViewPageUrl } from './review/pdf-view-size';
export { ReviewScreen, ReviewPending, ReviewDenied, reviewTitleLine, teacherLine, type ReviewScreenProps, type ReviewPendingProps } from './review/ReviewScreen';
export { ReviewPageRenderer, REVIEW_ENGINES_MAX, type ReviewPageSource, type RendererDeps, type PageEngine } from './review/pages/renderer';
export { useLocalPage, useMaterialPages, PageStrip, ReviewFrame, RendererContext, FrameContext } from './review/ReviewParts';
export * from './review/logic';
export type * from './review/types';
export { StaffReview, type StaffReviewProps } from './review/staff/StaffReview';
export { StaffSummary, StudentsTab, TeachersTab, durationText } from './review/staff/StaffViews';
