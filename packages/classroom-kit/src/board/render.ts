// The Canvas 2D board renderer: objects, backgrounds, live markers,
// chrome, canvas sizing, thumbnails, ruled images, PNG export and paint
// scheduling. Imported as '@moravine/classroom-kit/board/render'.

export * from './render/index';
