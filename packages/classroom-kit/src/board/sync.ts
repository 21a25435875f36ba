// Board sync: one board's connection, catch-up, ordering, own pending ops and
// the board flags they carry. Imported as '@moravine/classroom-kit/board/sync'.

export * from './sync/constants';
export * from './sync/flags';
export * from './sync/board-sync';
