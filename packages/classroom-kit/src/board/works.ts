// A board shown read-only: opened for as long as it is shown, with a pager.
// Imported as '@moravine/classroom-kit/board/works'.

export { firstPageOf, openingPageOf } from './works/first-page';
export { OpenedBoard, type OpenedBoardProps, type WorkOpener } from './works/OpenedBoard';
export { WorkBoard, type WorkBoardProps } from './works/WorkBoard';
export { WorkPager, type WorkPagerProps } from './works/WorkPager';
