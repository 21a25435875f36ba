// Images of a board's static layer for moving views. Imported as
// '@moravine/classroom-kit/board/viewcache'.

export * from './viewcache/cache';
