// Pure functions of the select tool: z-keys for bringing to the front,
// sending to the back and pasting.
// Imported as '@moravine/classroom-kit/board/select'.

export * from './select/zkeys';
export * from './select/groups';
export * from './select/paste';
export * from './select/one-object';
