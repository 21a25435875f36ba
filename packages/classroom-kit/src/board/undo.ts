// Undo and redo of the viewer's own board work. Imported as
// '@moravine/classroom-kit/board/undo'.

export * from './undo/undo';
