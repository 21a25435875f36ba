// Student photos: preparation, placement spot, upload queue. Imported as '@moravine/classroom-kit/board/student-image'.

export * from './student-image/geometry';
export * from './student-image/prepare';
export * from './student-image/types';
export * from './student-image/notices';
export * from './student-image/queue';
export * from './student-image/queue-of';
