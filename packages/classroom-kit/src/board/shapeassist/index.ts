export * from './constants';
export * from './hints';
export { anchorPoints, nearestAnchor } from './anchors';
export { assistBox, assistLine, insetPoint, insetShapeEnd } from './assist';
