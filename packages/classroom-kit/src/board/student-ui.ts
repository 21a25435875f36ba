// The student's tool column: buttons, the ink pop-up and the shape menu.
// Imported as '@moravine/classroom-kit/board/student-ui'.

export * from './student-ui/index';
