// The student's tool column: its buttons, glyphs and names. The shape menu,
// the ink pop-up and their placement are board/shape-picker, board/components
// and board/rail-pop.
// Imported as '@moravine/classroom-kit/board/student-ui'.

export * from './student-ui/index';
