// Whether something lies under a board's ink. Imported as
// '@moravine/classroom-kit/board/underlay-signal'.

export * from './underlay-signal/registry';
