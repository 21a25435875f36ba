// Placement of the tool column's pop-ups beside their button, one open at a
// time, their dismissal and the arrow keys over the column's buttons.
// Imported as '@moravine/classroom-kit/board/rail-pop'.

export { placeRailPop, railKeys, moveRailFocus, useDismiss, useRailPops, RAIL_POP_GAP, RAIL_POP_MARGIN, type Box, type PopPlace, type PopPlaceInput } from './rail-pop/pops';
