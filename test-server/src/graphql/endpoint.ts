// POST /edu/graphql: the same schema the client is generated from, executed
// over the in-memory model, with a request log and per-operation faults.

import type { IncomingMessage, ServerResponse } from 'node:http';
import { graphql, GraphQLError, parse, type GraphQLSchema, type OperationDefinitionNode } from 'graphql';
import type { Faults } from '../faults';
import { BODY_MAX, HttpError, readBody, sendJson, sendText } from '../http-util';
import { documentProblem } from './limits';
import { answerCallStep, takeCallStep } from './focus-faults';
import type { Account, TokenRecord, World } from '../world';

export interface GqlContext {
  world: World;
  now: number;
  /** The bearer token's record and account, when the request carries a live one. */
  auth: { record: TokenRecord; account: Account } | null;
  token: string | null;
  deviceKey: string | null;
  requestId: string | null;
  /** The web address the request was made to (a proxy's X-Forwarded-Host first), without port. */
  host: string | null;
  /** This server's own origin as the client reached it, for addresses in answers. */
  baseUrl: string;
}

export interface GqlLogEntry {
  at: number;
  operationName: string | null;
  variables: Record<string, unknown>;
  /** Request headers as sent; the bearer token is shown only as whose it is. */
  headers: Record<string, string>;
  /** The first error's code of the answer, if any. */
  errorCode: string | null;
}

export const GQL_LOG_MAX = 2000;

export function refusal(code: string, message: string, extensions: Record<string, unknown> = {}): GraphQLError {
  return new GraphQLError(message, { extensions: { code, ...extensions } });
}

function operationNameOf(query: string, given: unknown): string | null {
  if (typeof given === 'string' && given) return given;
  try {
    const op = parse(query).definitions.find((d): d is OperationDefinitionNode => d.kind === 'OperationDefinition');
    return op?.name?.value ?? null;
  } catch {
    return null;
  }
}

function hostOf(req: IncomingMessage): string | null {
  const forwarded = req.headers['x-forwarded-host'];
  const raw = (typeof forwarded === 'string' ? forwarded.split(',')[0] : undefined) ?? req.headers.host;
  if (!raw) return null;
  return raw.trim().toLowerCase().replace(/:\d+$/, '') || null;
}

export class GraphqlEndpoint {
  readonly log: GqlLogEntry[] = [];
  private hung = new Set<ServerResponse>();

  constructor(
    private readonly schema: GraphQLSchema,
    private readonly root: Record<string, unknown>,
    private readonly env: { world(): World; now(): number; faults: Faults },
  ) {}

  /** The root object the operations run on. */
  get rootValue(): Record<string, unknown> {
    return this.root;
  }

  /** Ends every answer held by a hang fault (at reset). */
  release(): void {
    for (const res of this.hung) res.destroy();
    this.hung.clear();
  }

  private headersOf(req: IncomingMessage, world: World, token: string | null): Record<string, string> {
    const out: Record<string, string> = {};
    const record = token ? world.tokens.get(token) : undefined;
    const whose = !record ? 'unknown token' : `${record.revoked ? 'revoked token' : 'token'} of ${record.accountId}`;
    for (const [k, v] of Object.entries(req.headers)) {
      if (typeof v !== 'string') continue;
      out[k] = k === 'authorization' ? (token ? `Bearer <${whose}>` : '<not a bearer token>') : v;
    }
    return out;
  }

  async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    if (req.method !== 'POST') throw new HttpError(405, 'POST only');
    let raw: Buffer;
    try {
      raw = await readBody(req);
    } catch (e) {
      if (!(e instanceof HttpError) || e.status !== 413) throw e;
      // The rest of the body is never read: the connection cannot carry another request.
      res.setHeader('Connection', 'close');
      return sendJson(res, 413, { errors: [{ message: `body over ${BODY_MAX} bytes`, extensions: { code: 'BAD_REQUEST' } }] });
    }
    let body: { query?: unknown; variables?: unknown; operationName?: unknown };
    try {
      body = JSON.parse(raw.toString('utf8'));
    } catch {
      return sendJson(res, 400, { errors: [{ message: 'body is not JSON', extensions: { code: 'BAD_REQUEST' } }] });
    }
    const query = typeof body.query === 'string' ? body.query : '';
    const variables = (typeof body.variables === 'object' && body.variables !== null ? body.variables : {}) as Record<string, unknown>;
    // Measured before anything parses it: a document too deep is refused unread.
    const problem = documentProblem(query);
    const operation = problem ? operationNameOf('', body.operationName) : operationNameOf(query, body.operationName);
    const world = this.env.world();
    const m = /^Bearer (\S+)$/.exec(req.headers.authorization ?? '');
    const token = m ? m[1]! : null;
    const auth = world.authenticate(token);
    const entry: GqlLogEntry = { at: this.env.now(), operationName: operation, variables, headers: this.headersOf(req, world, token), errorCode: null };
    if (this.log.length >= GQL_LOG_MAX) this.log.shift();
    this.log.push(entry);

    if (problem) {
      entry.errorCode = 'BAD_REQUEST';
      return sendJson(res, 200, { errors: [{ message: problem, extensions: { code: 'BAD_REQUEST' } }] });
    }

    const faults = this.env.faults;
    const target = { operation: operation ?? undefined, uid: auth?.account.id };
    const step = takeCallStep(faults, target);
    if (step && answerCallStep(step, res, entry, query)) return;
    if (faults.take('gql-hang', target)) {
      this.hung.add(res);
      res.on('close', () => this.hung.delete(res));
      return;
    }
    const hold = faults.peek('gql-hold', target);
    if (hold) {
      await faults.whenRemoved(hold.id);
      if (res.destroyed) return;
    }
    const delay = faults.take('gql-delay', target);
    if (delay?.ms) await new Promise((r) => setTimeout(r, delay.ms));
    const status = faults.take('gql-status', target);
    if (status?.status) return sendText(res, status.status, `fault ${status.status}`);
    if (faults.take('gql-garbage', target)) return sendText(res, 200, '<html>not json</html>');
    const refused = faults.take('gql-refusal', target);
    if (refused) {
      entry.errorCode = refused.code ?? 'FORBIDDEN';
      const extensions = { code: entry.errorCode, ...(refused.reason ? { reason: refused.reason } : {}), ...refused.extensions };
      return sendJson(res, 200, { data: null, errors: [{ message: refused.message ?? 'refused', extensions }] });
    }

    const ctx: GqlContext = {
      world,
      now: this.env.now(),
      auth,
      token,
      deviceKey: typeof req.headers['x-moravine-device'] === 'string' ? req.headers['x-moravine-device'] : null,
      requestId: typeof req.headers['x-request-id'] === 'string' ? req.headers['x-request-id'] : null,
      host: hostOf(req),
      baseUrl: `http://${req.headers.host ?? '127.0.0.1'}`,
    };
    const result = await graphql({
      schema: this.schema,
      source: query,
      variableValues: variables,
      operationName: operation,
      contextValue: ctx,
      rootValue: this.root,
    });
    const first = result.errors?.[0];
    if (first) {
      const code = first.extensions?.code;
      entry.errorCode = typeof code === 'string' ? code : 'INTERNAL';
      // Errors of our own resolvers carry their code; anything else is a fault.
      if (typeof code !== 'string') {
        const known = first.originalError === undefined || first.originalError instanceof GraphQLError;
        // The parser hands back whatever it threw, not always a GraphQLError.
        const errors = result.errors!.map((e) => ({
          ...(e instanceof GraphQLError ? e.toJSON() : { message: String((e as Error).message) }),
          extensions: { ...e.extensions, code: known ? 'BAD_REQUEST' : 'INTERNAL' },
        }));
        return sendJson(res, 200, { ...result, errors });
      }
    }
    sendJson(res, 200, result);
  }
}
