// Starting a test-mode server on a free port, and calling its control API.

import { startSchoolServer, type SchoolServer, type ServerOptions } from '../server';

export { control, sleep } from './control';

export async function testServer(opts: ServerOptions = {}): Promise<SchoolServer> {
  return startSchoolServer({ port: 0, testMode: true, ...opts, hub: { heartbeatMs: 100, ...opts.hub } });
}
