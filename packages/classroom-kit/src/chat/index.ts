// The chat's screens for the app.
export { ChatButton } from './ChatButton';
export { ChatPanel, classComposerLock } from './ChatPanel';
export { ChatComposer } from './ChatComposer';
export { ChatPeek, PEEK_MS } from './ChatPeek';
export { ChatPresence } from './ChatPresence';
