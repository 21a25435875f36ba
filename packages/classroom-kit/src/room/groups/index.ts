export * from './types';
export * from './constants';
export * from './timing';
export * from './rt';
export * from './errors';
