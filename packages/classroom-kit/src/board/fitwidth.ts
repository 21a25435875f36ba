// Fit-width views of tall page backgrounds, page scrolling and page keys.
// Imported as '@moravine/classroom-kit/board/fitwidth'.

export * from './fitwidth/index';
