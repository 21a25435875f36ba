// The shape menu's grid and the shapes' names.

import type { ShapeKind } from '../model/vocab';
import type { Translate } from '../screens/texts';

export interface ShapeGroup {
  key: string;
  shapes: readonly ShapeKind[];
}

/** Three rows of five: triangles and round shapes; quadrilaterals; lines and others. */
export const SHAPE_ROWS: readonly (readonly ShapeGroup[])[] = [
  [
    { key: 'shapeGroupTriangles', shapes: ['triangle', 'right_triangle'] },
    { key: 'shapeGroupRound', shapes: ['circle', 'ellipse', 'regular_polygon'] },
  ],
  [{ key: 'shapeGroupQuads', shapes: ['square', 'rect', 'parallelogram', 'diamond', 'trapezoid'] }],
  [
    { key: 'shapeGroupLines', shapes: ['line', 'arrow'] },
    { key: 'shapeGroupOther', shapes: ['star'] },
  ],
];

const LABEL_KEYS: Readonly<Record<ShapeKind, string>> = {
  triangle: 'shapeTriangle',
  right_triangle: 'shapeRightTriangle',
  circle: 'shapeCircle',
  ellipse: 'shapeEllipse',
  regular_polygon: 'shapeRegularPolygon',
  square: 'shapeSquare',
  rect: 'shapeRect',
  parallelogram: 'shapeParallelogram',
  diamond: 'shapeDiamond',
  trapezoid: 'shapeTrapezoid',
  line: 'shapeLine',
  arrow: 'shapeArrow',
  star: 'shapeStar',
};

/** A shape's name; the regular polygon with its number of sides when given. */
export function shapeLabel(t: Translate, kind: ShapeKind, sides?: number): string {
  if (kind === 'regular_polygon' && sides !== undefined) return t('polygonSides', { n: sides });
  return t(LABEL_KEYS[kind]);
}
