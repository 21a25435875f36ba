// The size and depth limits: the client's own documents pass, what would
// exhaust the parser or the validator is refused before either sees it.

import { print, type DocumentNode } from 'graphql';
import { describe, expect, it } from 'vitest';
import * as api from '../../../src/api';
import { documentProblem, MAX_QUERY_DEPTH } from './limits';

const nested = (levels: number, leaf = 'id') => `query Q { ${'me { '.repeat(levels - 1)}${leaf}${' }'.repeat(levels - 1)} }`;

/** `fragment F0 { me { ...F1 } } …`, `levels` fields deep once spread, shallow to read. */
function fragmentChain(levels: number): string {
  const n = levels - 2;
  const defs = Array.from({ length: n }, (_, i) => `fragment F${i} on Viewer { me { ${i + 1 < n ? `...F${i + 1}` : 'id'} } }`);
  return `query Q { me { ...F0 } } ${defs.join(' ')}`;
}

describe('document limits', () => {
  it('lets every document of the client through', () => {
    const docs = Object.values(api).filter((v): v is DocumentNode => typeof v === 'object' && v !== null && (v as DocumentNode).kind === 'Document');
    expect(docs.length).toBeGreaterThan(50);
    for (const d of docs) expect(documentProblem(print(d))).toBeNull();
  });

  it.each<[string, string, RegExp | null]>([
    ['fields as deep as allowed', nested(MAX_QUERY_DEPTH), null],
    ['one field deeper', nested(MAX_QUERY_DEPTH + 1), /too deep: 16 levels/],
    ['20,000 levels of braces', nested(20_000), /too deep: more than 64 levels/],
    ['a list value nested 20,000 deep', `query Q { me(x: ${'['.repeat(20_000)}${']'.repeat(20_000)}) { id } }`, /too deep/],
    ['fragments spread one field too deep', fragmentChain(MAX_QUERY_DEPTH + 1), /too deep: 16 levels/],
    ['fragments that spread each other', 'query Q { ...A } fragment A on Query { ...B } fragment B on Query { ...A }', null],
    ['12,000 tokens', `query Q { ${'id '.repeat(12_000)}}`, /too large/],
    ['a syntax error, left to the parser', 'query Q { me {', null],
  ])('%s', (_what, query, want) => {
    const problem = documentProblem(query);
    if (want === null) expect(problem).toBeNull();
    else expect(problem).toMatch(want);
  });
});
