// Fit-width views of tall backgrounds and page scrolling.
export * from './fitwidth';
export * from './page-keys';
