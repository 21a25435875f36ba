// Makes the signing key of a test build, once: node --import tsx test-key.ts FILE
// writes FILE (readable by its owner only) when it is missing and prints the
// public key the client is built with. The test school server signs with
// FILE (--update-key FILE).

import { existsSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { generateSigningKey, keyFileOf, keyFromFile, pubkeySetting, type KeyFile } from './minisign';

const file = process.argv[2];
if (!file) {
  console.error('usage: test-key.ts FILE');
  process.exit(2);
}
if (!existsSync(file)) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, JSON.stringify(keyFileOf(generateSigningKey()), null, 2) + '\n', { mode: 0o600, flag: 'wx' });
}
const key = keyFromFile(JSON.parse(readFileSync(file, 'utf8')) as KeyFile);
process.stdout.write(pubkeySetting(key));
