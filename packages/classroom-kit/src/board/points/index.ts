export * from './stroke';
export * from './erase';
export * from './palm';
export * from './pressure';
