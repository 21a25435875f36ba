// The class view: the view shell over the board core and its shapes.
export * from './types';
export { BoardView } from './board-view';
