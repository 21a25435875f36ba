// Command line: tsx src/main.ts [--port N] [--test-mode] [--seed FILE] [--origin URL]...
//   [--app DIR] [--broken-bundle [load|run]] [--update-key FILE] [--demo-board-ms N] [--demo-lesson]

import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { brokenBundleOf, type BrokenBundle } from './app-files';
import { DEFAULT_PORT, startSchoolServer } from './server';
import { keyFromFile, type KeyFile, type SigningKey } from './update/minisign';
import { loadSeed } from './world';

// A bare --broken-bundle means its first mode: the scripts do not load.
const argv = process.argv.slice(2).map((a, i, all) =>
  a === '--broken-bundle' && (all[i + 1] === undefined || all[i + 1]!.startsWith('--')) ? '--broken-bundle=load' : a,
);

const { values } = parseArgs({
  args: argv,
  options: {
    port: { type: 'string', default: process.env.MORAVINE_SCHOOL_PORT ?? String(DEFAULT_PORT) },
    host: { type: 'string', default: '127.0.0.1' },
    'test-mode': { type: 'boolean', default: false },
    seed: { type: 'string' },
    origin: { type: 'string', multiple: true, default: [] },
    quiet: { type: 'boolean', default: false },
    app: { type: 'string' },
    'broken-bundle': { type: 'string' },
    'update-key': { type: 'string' },
    'demo-board-ms': { type: 'string' },
    'demo-lesson': { type: 'boolean', default: false },
  },
});

const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`test school server: --port must be a port number, not ${values.port}`);
  process.exit(2);
}

// How often the demo school's teacher hides or shows the class board (0: never).
const demoBoardMs = values['demo-board-ms'] === undefined ? undefined : Number(values['demo-board-ms']);
if (demoBoardMs !== undefined && !(Number.isFinite(demoBoardMs) && demoBoardMs >= 0)) {
  console.error(`test school server: --demo-board-ms must be a number of milliseconds, not ${values['demo-board-ms']}`);
  process.exit(2);
}

let brokenBundle: BrokenBundle = null;
try {
  brokenBundle = brokenBundleOf(values['broken-bundle']);
} catch (e) {
  console.error(`test school server: --broken-bundle: ${(e as Error).message}`);
  process.exit(2);
}
// The key releases are signed with: a test build's (see update/test-key.ts).
let updateKey: SigningKey | undefined;
try {
  if (values['update-key']) updateKey = keyFromFile(JSON.parse(readFileSync(values['update-key'], 'utf8')) as KeyFile);
} catch (e) {
  console.error(`test school server: --update-key: ${(e as Error).message}`);
  process.exit(2);
}
// The front end to serve; a broken one is the built one unless told otherwise.
const app = values.app ?? (brokenBundle ? 'dist' : undefined);

const server = await startSchoolServer({
  port,
  host: values.host,
  testMode: values['test-mode'],
  // With the lesson script the demo teacher only lets students in and greets them: the script does the rest.
  demoTeacher: values['test-mode'] ? false : values['demo-lesson'] ? { boardEveryMs: 0, lessonEveryMs: 0, activityAfterMs: 0, inviteAfterMs: 0, groupsAfterMs: 0 } : { boardEveryMs: demoBoardMs },
  demoLesson: values['demo-lesson'] && !values['test-mode'],
  seed: values.seed ? loadSeed(values.seed) : undefined,
  origins: values.origin,
  app: app ? resolve(app) : undefined,
  brokenBundle,
  updateKey,
  log: values.quiet ? undefined : (line) => console.error(line),
});
const notes = [server.testMode ? 'test mode' : '', app ? `front end ${resolve(app)}` : '', brokenBundle ? `broken bundle: ${brokenBundle}` : ''].filter(Boolean);
console.log(`test school server: listening on ${server.url}${notes.length ? ` (${notes.join(', ')})` : ''}`);

const stop = () => {
  void server.close().then(() => process.exit(0));
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
