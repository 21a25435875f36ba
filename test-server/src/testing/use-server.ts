// One test-mode server for a Vitest file.

import { afterAll, beforeAll, beforeEach } from 'vitest';
import type { SchoolServer, ServerOptions } from '../server';
import { control, testServer } from './harness';

/**
 * Started before the file's tests, reset before each (after `beforeReset`),
 * closed after them; `use` receives it.
 */
export function useTestServer(
  use: (server: SchoolServer) => void,
  opts: ServerOptions = {},
  beforeReset: () => void | Promise<void> = () => {},
): void {
  let server: SchoolServer;
  beforeAll(async () => {
    server = await testServer(opts);
    use(server);
  });
  afterAll(async () => {
    await server.close();
  });
  beforeEach(async () => {
    await beforeReset();
    await control(server, 'reset', {});
  });
}

/**
 * `useTestServer` for a file that opens realtime clients: each one pushed
 * on the list returned is closed before the next reset.
 */
export function useTestServerWithSockets(use: (server: SchoolServer) => void, opts: ServerOptions = {}): { close(): void }[] {
  const sockets: { close(): void }[] = [];
  useTestServer(use, opts, () => {
    for (const s of sockets.splice(0)) s.close();
  });
  return sockets;
}
