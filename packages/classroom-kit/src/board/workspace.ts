// The student's own work: its controller held for the whole lesson.
// Imported as '@moravine/classroom-kit/board/workspace'.

export * from './workspace/controller';
export * from './workspace/texts';
export * from './workspace/use-work-sync';
export * from './workspace/SyncStatusPill';
export * from './workspace/WorkspaceLoading';
