// The test school server of a screen test file: one process of its own
// (jsdom cannot load the server in-process), its seed laid out from noon
// school time before each test so "today" holds whatever the hour of the
// run, and the rendered screens cleaned up after each.

import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { control } from '../../test-server/src/testing/control';
import { spawnTestServer, type SpawnedServer } from '../../test-server/src/testing/spawned';

export const SCHOOL_NOON = Date.parse('2026-03-10T05:00:00Z');

/**
 * How long a wait on the page (findBy, waitFor) may take before it fails.
 * Every such wait is for a condition and ends as soon as it holds; the bound
 * only ends one that never will, so it is far above what a loaded machine
 * takes for a round trip to the spawned server and a render.
 */
export const SCREEN_WAIT_MS = 30_000;

export function useSpawnedSchool(now: number = SCHOOL_NOON): SpawnedServer {
  configure({ asyncUtilTimeout: SCREEN_WAIT_MS });
  // A test runs several such waits one after another.
  vi.setConfig({ testTimeout: 4 * SCREEN_WAIT_MS });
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
  // The start ends as soon as the server listens (or exits); the bound only
  // ends one that never will: many workers start theirs together.
  beforeAll(async () => {
    started = await spawnTestServer();
  }, 4 * SCREEN_WAIT_MS);
  afterAll(() => server.close());
  beforeEach(async () => {
    await control(server, 'reset', { now });
  });
  afterEach(() => cleanup());
  // The router restores scroll positions; jsdom has no scrolling.
  window.scrollTo = () => {};
  return server;
}
