// Vertex handles and raw vertex moves of shapes. Imported as '@moravine/classroom-kit/board/vertexedit'.

export * from './vertexedit/index';
