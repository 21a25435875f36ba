// The durable store of unsent student photos. Imported as '@moravine/classroom-kit/board/image-stash'.

export * from './image-stash/stash';
