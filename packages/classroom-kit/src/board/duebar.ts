// The bar of an assigned page and the due warnings.
// Imported as '@moravine/classroom-kit/board/duebar'.

export * from './duebar/types';
export * from './duebar/AssignmentBar';
export * from './duebar/use-due-warnings';
