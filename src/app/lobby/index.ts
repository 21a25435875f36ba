// The lobby: per subject the waiting ticket, the block or notice that
// replaces it (the store), and what a seat-taking answer and the watched
// session's messages do while the student waits (the ports). Modules of the
// app that the ports themselves use import the store file directly.

export * from './store';
export * from './ports';
