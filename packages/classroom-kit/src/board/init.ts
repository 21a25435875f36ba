// Kept for older imports: what a board engine starts from now lives with
// the engine. Imported as '@moravine/classroom-kit/board/init'.

export type { BoardInit, InitPage, InitPageLink } from './engine/init';
