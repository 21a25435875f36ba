// Boards drawn without a live connection: a page rebuilt from the server's
// snapshot and ops, and the images such drawings need. Imported as
// '@moravine/classroom-kit/board/watch'.

export * from './watch/page-state';
export * from './watch/image-cache';
