// How big and how deep a GraphQL document may be. The parser and the
// validator recurse once per level, so a document nested thousands of
// levels deep would exhaust the stack; it is measured token by token before
// anything recursive sees it, and refused as bad input.

import { Kind, Lexer, parse, Source, TokenKind, type DocumentNode, type FragmentDefinitionNode, type SelectionSetNode } from 'graphql';

/** Fields nested in one operation, fragments counted where they are spread. The client's deepest document has 6. */
export const MAX_QUERY_DEPTH = 15;
/** Braces, brackets and parentheses open at once, counted before parsing. */
export const MAX_NESTING = 64;
/** Tokens in one document; the client's largest operation has about 220. */
export const MAX_TOKENS = 10_000;

const OPENS: ReadonlySet<TokenKind> = new Set([TokenKind.BRACE_L, TokenKind.BRACKET_L, TokenKind.PAREN_L]);
const CLOSES: ReadonlySet<TokenKind> = new Set([TokenKind.BRACE_R, TokenKind.BRACKET_R, TokenKind.PAREN_R]);

/** Why the document is refused before parsing, or null. A syntax error is left to the parser to report. */
function lexicalProblem(query: string): string | null {
  const lexer = new Lexer(new Source(query));
  let tokens = 0;
  let open = 0;
  try {
    for (let t = lexer.advance(); t.kind !== TokenKind.EOF; t = lexer.advance()) {
      if (++tokens > MAX_TOKENS) return `document too large: more than ${MAX_TOKENS} tokens`;
      if (OPENS.has(t.kind) && ++open > MAX_NESTING) return `query too deep: more than ${MAX_NESTING} levels of nesting`;
      if (CLOSES.has(t.kind)) open -= 1;
    }
  } catch {
    return null;
  }
  return null;
}

/** The deepest field nesting of any operation, each fragment measured once. */
export function queryDepth(doc: DocumentNode): number {
  const fragments = new Map<string, FragmentDefinitionNode>();
  for (const d of doc.definitions) if (d.kind === Kind.FRAGMENT_DEFINITION) fragments.set(d.name.value, d);
  const measured = new Map<string, number>();
  const measuring = new Set<string>();

  const fragmentDepth = (name: string): number => {
    const known = measured.get(name);
    if (known !== undefined) return known;
    const f = fragments.get(name);
    // Unknown and cyclic spreads are the validator's to refuse.
    if (!f || measuring.has(name)) return 0;
    measuring.add(name);
    const d = depthOf(f.selectionSet);
    measuring.delete(name);
    measured.set(name, d);
    return d;
  };

  const depthOf = (set: SelectionSetNode | undefined): number => {
    let deepest = 0;
    for (const s of set?.selections ?? []) {
      const d =
        s.kind === Kind.FIELD ? 1 + depthOf(s.selectionSet) : s.kind === Kind.INLINE_FRAGMENT ? depthOf(s.selectionSet) : fragmentDepth(s.name.value);
      deepest = Math.max(deepest, d);
    }
    return deepest;
  };

  let deepest = 0;
  for (const d of doc.definitions) if (d.kind === Kind.OPERATION_DEFINITION) deepest = Math.max(deepest, depthOf(d.selectionSet));
  return deepest;
}

/** Why the server will not run this document, or null when it may go on to the schema. */
export function documentProblem(query: string): string | null {
  const lexical = lexicalProblem(query);
  if (lexical) return lexical;
  let doc: DocumentNode;
  try {
    doc = parse(query, { maxTokens: MAX_TOKENS });
  } catch {
    return null;
  }
  const depth = queryDepth(doc);
  return depth > MAX_QUERY_DEPTH ? `query too deep: ${depth} levels of fields, at most ${MAX_QUERY_DEPTH}` : null;
}
