// What strokes need of the brush: width bytes for brush 2 ink. Without the
// board core both answer null and strokes use the speed-width pen.

export interface PenFront {
  /** One width byte per point, or null. */
  penInk(points: readonly number[], times: readonly number[] | null, finished: boolean): Uint8Array | null;
  /** The ink of one piece of a stroke cut by the eraser, or null. */
  inkForPiece(whole: readonly number[], ink: Uint8Array, piece: readonly number[]): Uint8Array | null;
}

export const NO_PEN: PenFront = {
  penInk: () => null,
  inkForPiece: () => null,
};
