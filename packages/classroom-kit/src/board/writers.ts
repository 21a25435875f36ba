// Who is writing on a group board and the author name tags. Imported as
// '@moravine/classroom-kit/board/writers'.

export * from './writers/writers';
