// The student's board screens: levels, notices, status chip, banners, camera
// strip and page strip. The tool column is '@moravine/classroom-kit/board/student-ui'.
// Imported as '@moravine/classroom-kit/board/screens'.

export * from './screens/index';
export * from './pages-strip/index';
