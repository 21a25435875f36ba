// The board's document model: units, vocabularies and limits, the in-memory
// objects and pages, wire conversion, permissions and the teacher's edits of
// them, op builders, applyToPage, z-keys, and the geometry, hit tests, text
// runs and text layout of objects.
// Imported as '@moravine/classroom-kit/board/model'.

export * from './model/units';
export * from './model/vocab';
export * from './model/types';
export * from './model/background';
export * from './model/convert';
export * from './model/perm';
export * from './model/perm-edits';
export * from './model/ops';
export * from './model/apply';
export * from './model/zkey';
export * from './model/geometry';
export * from './model/hit';
export * from './model/runs';
export * from './model/layout';
