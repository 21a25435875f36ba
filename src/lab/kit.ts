// What the lab shows, from the kit's index.
export * from '@moravine/classroom-kit/components/index';
