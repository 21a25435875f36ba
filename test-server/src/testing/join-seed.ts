// The demo school with the extra join links of the join-by-link tests.

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { loadSeed, type Seed } from '../world';

export const JOIN_LINKS_PATH = fileURLToPath(new URL('../../fixtures/join-links.json', import.meta.url));

export function joinSeed(): Seed {
  const seed = loadSeed();
  const extra = (JSON.parse(readFileSync(JOIN_LINKS_PATH, 'utf8')) as Pick<Seed, 'joinLinks'>).joinLinks ?? [];
  return { ...seed, joinLinks: [...(seed.joinLinks ?? []), ...extra] };
}
