// The test school server of a screen test file: one process of its own
// (jsdom cannot load the server in-process), its seed laid out from noon
// school time before each test so "today" holds whatever the hour of the
// run, and the rendered screens cleaned up after each.

import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { cleanup } from '@testing-library/react';
import { control } from '../../test-server/src/testing/control';
import { spawnTestServer, type SpawnedServer } from '../../test-server/src/testing/spawned';

export const SCHOOL_NOON = Date.parse('2026-03-10T05:00:00Z');

export function useSpawnedSchool(now: number = SCHOOL_NOON): SpawnedServer {
  let started: SpawnedServer | null = null;
  const server: SpawnedServer = {
    get url() {
      if (!started) throw new Error('the test school server is not up yet');
      return started.url;
    },
    close: async () => {
      await started?.close();
    },
  };
  beforeAll(async () => {
    started = await spawnTestServer();
  }, 30_000);
  afterAll(() => server.close());
  beforeEach(async () => {
    await control(server, 'reset', { now });
  });
  afterEach(() => cleanup());
  // The router restores scroll positions; jsdom has no scrolling.
  window.scrollTo = () => {};
  return server;
}
