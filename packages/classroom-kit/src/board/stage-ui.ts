// The student stage's presentational pieces and their rules.
// Imported as '@moravine/classroom-kit/board/stage-ui'.

export * from './stage-ui/texts';
export * from './stage-ui/labels';
export * from './stage-ui/tab-name';
export * from './stage-ui/pieces';
export * from './stage-ui/SourceStrip';
