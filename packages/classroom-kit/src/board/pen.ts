// The board's brush front: width bytes and drawing shapes of the pressure-
// style pen from the board core. Imported as '@moravine/classroom-kit/board/pen'.

export { corePen, inkForPiece, inkShapeOf, penInk, setPenRuntime, strokeInk, type InkShape } from './pen/front';
