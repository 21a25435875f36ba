// Class names the board screens put on their boxes, for what looks for them
// from outside (the quiz correction deck finds the teacher's board by them).

/** The box that fits a board frame into its pane. */
export const BOARD_FIT_CLASS = 'board-fit';
/** The board frame itself (the canvas's own class). */
export const BOARD_CLASS = 'board';
/** The student's own work board. */
export const WORK_STAGE_CLASS = 'board-stage--work';
/** Worksheets, group boards and windows floating on the board. */
export const WS_STAGE_CLASS = 'board-stage--ws';
export const GROUP_STAGE_CLASS = 'board-stage--group';
export const GROUP_BOARD_CLASS = 'group-board';
export const WINDOW_STAGE_CLASS = 'bstage--win';

/** The teacher's board frame in the room. */
export const TEACHER_BOARD_SELECTOR = `.room .${BOARD_FIT_CLASS} > .${BOARD_CLASS}`;
/** Boards that are not the teacher's, however they are fitted. */
export const NOT_TEACHER_BOARD_SELECTOR = [WORK_STAGE_CLASS, WS_STAGE_CLASS, GROUP_STAGE_CLASS, GROUP_BOARD_CLASS, WINDOW_STAGE_CLASS].map((c) => `.${c}`).join(', ');
