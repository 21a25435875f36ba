// What one eraser circle leaves of an ink object: the props of each piece,
// an empty list when all of it goes, or null when the circle misses it.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject, BProps } from '../model/types';
import { eraseByCircle } from '../points';
import type { PenFront } from './pen-front';

export const HIGHLIGHT_HALF_WIDTH = 9;
const PEN_HALF_WIDTH = 2;

const halfWidthOf = (o: BObject): number => (o.type === ObjectType.HIGHLIGHT ? HIGHLIGHT_HALF_WIDTH : o.props.size !== undefined ? o.props.size / 2 : PEN_HALF_WIDTH);

export function erasePieces(o: BObject, x: number, y: number, r: number, pen: PenFront): BProps[] | null {
  const pieces = eraseByCircle(o.props.points, x, y, r + halfWidthOf(o));
  if (!pieces) return null;
  return pieces.map((pts) => {
    const props: BProps = { ...o.props, points: pts };
    if (o.props.ink) {
      const ink = pen.inkForPiece(o.props.points, o.props.ink, pts);
      // Without the brush the whole stroke's bytes would not fit the piece: it falls back to the plain pen.
      if (ink) props.ink = ink;
      else {
        delete props.ink;
        delete props.brush;
      }
    }
    return props;
  });
}
