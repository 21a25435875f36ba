// The student's view controls over a board canvas and the layout helpers
// of floating panels. Imported as '@moravine/classroom-kit/board/controls'.

export { ZoomBar, type ViewControlProps } from './controls/ZoomBar';
export { ZoomMenu } from './controls/ZoomMenu';
export { MiniMap, mapRect, thumbWidth, type MiniMapProps } from './controls/MiniMap';
export { FollowPill } from './controls/FollowPill';
export { SelectionBar, isFormula, type SelectionBarProps, type SelectionEngine } from './controls/SelectionBar';
export { selectionBarPlace, visibleBox, type BarPlace, type BarSide } from './controls/selection-place';
export { StudentZoom, StudentViewChrome } from './controls/StudentZoom';
export { fitPanel, keepShift, type PanelFacts, type PanelFit, type PanelSide } from './controls/panel-fit';
export { useFitInBoard, useKeepInBoard } from './controls/use-fit-in-board';
export { useChildWidth } from './controls/use-child-width';
export { useDisplay, useClassView, followsLockedLead, looksOnOwn, isFollower, percentOf, type ViewPort, type ViewPoint, type ViewUiLike } from './controls/view-port';
