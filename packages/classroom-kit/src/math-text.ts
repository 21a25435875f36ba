// Words and formulas inline, for screens outside the board.
export * from './math-text/index';
