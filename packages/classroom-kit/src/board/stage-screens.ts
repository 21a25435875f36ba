// The student's stage screen: what the teacher projects and the student picks.
// Imported as '@moravine/classroom-kit/board/stage-screens'.

export * from './stage-screens/compose';
export * from './stage-screens/carry-ink';
export * from './stage-screens/flip-keys';
export { StageStudent, type StageStudentProps } from './stage-screens/StageStudent';
