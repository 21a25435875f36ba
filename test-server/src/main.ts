// Command line: tsx src/main.ts [--port N] [--test-mode] [--seed FILE] [--origin URL]...

import { parseArgs } from 'node:util';
import { DEFAULT_PORT, startSchoolServer } from './server';
import { loadSeed } from './world';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: process.env.MORAVINE_SCHOOL_PORT ?? String(DEFAULT_PORT) },
    host: { type: 'string', default: '127.0.0.1' },
    'test-mode': { type: 'boolean', default: false },
    seed: { type: 'string' },
    origin: { type: 'string', multiple: true, default: [] },
    quiet: { type: 'boolean', default: false },
  },
});

const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`test school server: --port must be a port number, not ${values.port}`);
  process.exit(2);
}

const server = await startSchoolServer({
  port,
  host: values.host,
  testMode: values['test-mode'],
  seed: values.seed ? loadSeed(values.seed) : undefined,
  origins: values.origin,
  log: values.quiet ? undefined : (line) => console.error(line),
});
console.log(`test school server: listening on ${server.url}${server.testMode ? ' (test mode)' : ''}`);

const stop = () => {
  void server.close().then(() => process.exit(0));
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
