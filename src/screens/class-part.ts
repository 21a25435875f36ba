// Everything the way into class needs beyond sign-in and home: a subject
// link's route, the device check and the room route, and behind them the
// media layer, the board with its core, the formula module and the kit's
// text tables; and the saved work, whose pictures and viewer are boards too. The entry module reaches it only through a dynamic import
// (app/class-part), and calls `startClassPart` once it is here.

export { startClassPart } from './class-start';
export { StudentCheckScreen, StudentRoomScreen } from './StudentRoomScreens';
export { SubjectLinkScreen } from './SubjectLinkScreen';
export { SavedWorksScreen } from './SavedWorksScreen';
export { BoardReviewScreen } from './BoardReviewScreen';
