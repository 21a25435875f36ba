// The schema for tests and the test school server. Node only: it reads the
// one SDL file beside this module, which works the same under Vitest and tsx
// and never goes stale the way a generated copy could.

import { buildSchema, type GraphQLSchema } from 'graphql';
import { readFileSync } from 'node:fs';

export const SCHEMA_SDL: string = readFileSync(new URL('./schema.graphql', import.meta.url), 'utf8');

export const schema: GraphQLSchema = buildSchema(SCHEMA_SDL);
