// Pure functions of the select tool: z-keys for bringing to the front,
// sending to the back and pasting.
// Imported as '@moravine/classroom-kit/board/select'.

export * from './select/zkeys';
