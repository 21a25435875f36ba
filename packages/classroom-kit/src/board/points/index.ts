export * from './stroke';
export * from './erase';
