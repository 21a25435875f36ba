// A student's work shown to the class.
// Imported as '@moravine/classroom-kit/board/showcase'.

export * from './showcase/use-showcase-board';
export * from './showcase/ShowcaseStudent';
