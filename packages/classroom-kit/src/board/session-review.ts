// The legacy review of a finished lesson's board with its material tabs.
// Imported as '@moravine/classroom-kit/board/session-review'.

export { SessionReview, type SessionReviewProps } from './materials/SessionReview';
export { pagesAsSlides, stepTab, type ReviewTab } from './materials/review-tabs';
