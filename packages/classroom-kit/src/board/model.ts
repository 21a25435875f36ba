// The board's document model: units, vocabularies and limits, the in-memory
// objects and pages, wire conversion, op builders, applyToPage and z-keys.
// Imported as '@moravine/classroom-kit/board/model'.

export * from './model/units';
export * from './model/vocab';
export * from './model/types';
export * from './model/background';
export * from './model/convert';
export * from './model/perm';
export * from './model/ops';
export * from './model/apply';
export * from './model/zkey';
