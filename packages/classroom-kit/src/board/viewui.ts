// The student's view controls over a board canvas: zoom, mini map, follow
// pill, selection bar and the fitting of floating panels.
// Imported as '@moravine/classroom-kit/board/viewui'.

export { ZoomBar, type ViewControlProps } from './viewui/ZoomBar';
export { ZoomMenu } from './viewui/ZoomMenu';
export { MiniMap, mapRect, thumbWidth, type MiniMapProps } from './viewui/MiniMap';
export { FollowPill } from './viewui/FollowPill';
export { SelectionBar, isFormula, type SelectionBarProps, type SelectionEngine } from './viewui/SelectionBar';
export { selectionBarPlace, visibleBox, type BarPlace, type BarSide } from './viewui/selection-place';
export { StudentZoom, StudentViewChrome } from './viewui/StudentZoom';
export { fitPanel, keepShift, type PanelFacts, type PanelFit, type PanelSide } from './viewui/panel-fit';
export { useDisplay, useClassView, followsLockedLead, looksOnOwn, isFollower, percentOf, type ViewPort, type ViewPoint, type ViewUiLike } from './viewui/view-port';
