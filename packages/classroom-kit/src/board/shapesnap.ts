// Assists while a shape's vertex is edited. Imported as '@moravine/classroom-kit/board/shapesnap'.

export * from './shapesnap/index';
