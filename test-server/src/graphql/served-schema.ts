// The schema this server executes: the client's own, plus the quick check
// kind of a newer school, so a client can be shown a kind it does not know.

import { extendSchema, parse, type GraphQLSchema } from 'graphql';
import { schema } from '../../../src/api/schema';
import { QC_NEWER_KIND } from './quick-activities';

export const servedSchema: GraphQLSchema = extendSchema(schema, parse(`extend enum QuickCheckKind { ${QC_NEWER_KIND} }`));
