// The class view: the view shell over the board core's view machine, the
// view shapes and constants, ViewUi and the laser, spotlight and pointer
// marks. Imported as '@moravine/classroom-kit/board/view'.

export * from './view/index';
export { playSpotlightTone, TONE_HZ } from './view/tone';
