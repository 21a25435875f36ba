// The board stage: the controller of what the student sees among the class
// board, the material tabs and the shared screen, its rules and its host.
// Imported as '@moravine/classroom-kit/board/stage'.

export * from './stage/types';
export * from './stage/rules';
export * from './stage/controller';
export * from './stage/use-stage-controller';
export * from './stage/labels';
export * from './stage/keys';
export { flipKey, scrollKey, pageKeyStep, type PageKeyStep } from './fitwidth/page-keys';
