// Pure assists while a shape is drawn. Imported as '@moravine/classroom-kit/board/shapeassist'.

export * from './shapeassist/index';
