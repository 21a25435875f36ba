export { dragVertex, isCircle, isRegularPolygon, nearestVertex, sameGeometry, vertexHandlesOf } from './vertices';
