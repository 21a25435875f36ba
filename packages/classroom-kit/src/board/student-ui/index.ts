// The student's tool column: its buttons, glyphs and names. The shape menu is
// board/shape-picker, the ink pop-up board/components, their placement
// board/rail-pop.

export { StudentToolbar, TOOLBAR_FIELDS, type StudentToolbarProps } from './StudentToolbar';
export { ShapeGlyph, ShapeButtonGlyph } from './glyphs';
export { shapeLabel, SHAPE_ROWS } from './shapes';
export { inkButtonName, inkName, sizeName, textSizeName, textGlyphPx } from './ink-names';
export { columnItems, teacherLeads, TOOL_KEY, type ColumnItem } from './tool-list';
export { textModeOf, type TextScope, type ToolbarEngine, type ToolbarState } from './engine-port';
