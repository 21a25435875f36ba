// The Canvas 2D board renderer: objects, backgrounds, live markers,
// chrome, canvas sizing, thumbnails, ruled images, PNG export and paint
// scheduling. Imported as '@moravine/classroom-kit/board/render'.

import './render/nunito.css';

export * from './render/index';
