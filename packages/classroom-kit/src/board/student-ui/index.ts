// The student's tool column: buttons, the ink pop-up and the shape menu.

export { StudentToolbar, TOOLBAR_FIELDS, type StudentToolbarProps } from './StudentToolbar';
export { ShapePicker, type ShapePickerProps } from './shape-menu';
export { ShapeGlyph, ShapeButtonGlyph } from './glyphs';
export { shapeLabel, SHAPE_ROWS } from './shapes';
export { inkButtonName, inkName, sizeName, textSizeName, textGlyphPx } from './ink-names';
export { columnItems, teacherLeads, TOOL_KEY, type ColumnItem } from './tool-list';
export { placeRailPop, railKeys, useDismiss, useRailPops, RAIL_POP_GAP, RAIL_POP_MARGIN } from './rail-pop';
export { textModeOf, type TextScope, type ToolbarEngine, type ToolbarState } from './engine-port';
