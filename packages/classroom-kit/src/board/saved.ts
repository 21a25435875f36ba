// The saved-work list and its read-only viewer.
// Imported as '@moravine/classroom-kit/board/saved'.

export * from './saved/logic';
export * from './saved/texts';
export { SavedWorks, type SavedWorksProps, type SavedWorksStatus } from './saved/SavedWorks';
export { LoadQueue, PICTURE_H, PICTURE_W, type PictureSource } from './saved/use-page-picture';
