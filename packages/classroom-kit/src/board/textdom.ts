// The editable element of a text box and its per-box undo history.
// Imported as '@moravine/classroom-kit/board/textdom'.

export * from './textdom/dom';
export * from './textdom/history';
