// PNG export of board pages and the renderer's page-strip thumbnails for
// an engine. Imported as '@moravine/classroom-kit/board/export'.

export * from './export/export';
export * from './export/guard';
export * from './export/limits';
export * from './export/source';
export * from './export/thumbs';
export { awaitImages, awaitPage, POLL_MS, type Clock } from './export/wait';
export type { AuthorTag } from './render/export';
