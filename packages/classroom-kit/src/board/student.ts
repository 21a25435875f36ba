// The student's board screens and controls: levels, notices, status chip,
// banners, camera strip, tool column and page strip.
// Imported as '@moravine/classroom-kit/board/student'.

export * from './student/index';
export * from './toolbar/index';
export * from './pages-strip/index';
