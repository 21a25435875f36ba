// Keeps late answers about a class session from overwriting newer ones.
// Commands fired in quick succession come back out of order; each answer
// is numbered by the order its request went out, and a field that a later
// request already brought is put back before the answer reaches the cache.

import { ApolloLink } from '@apollo/client/link';
import { map } from 'rxjs';

export const VOLATILE_FIELDS = ['roomLocked', 'controller', 'hostLostAt', 'hostLeftOnPurpose'] as const;

interface SessionMarks {
  mic: { policy: unknown; version: number } | null;
  fields: Map<string, { value: unknown; seq: number }>;
}

export interface StaleGuard {
  /** Numbers one request; call when it goes out. */
  issue(): number;
  /** Brings an answer of request `seq` in line with what newer requests applied. Changes `data` in place. */
  apply(data: unknown, seq: number): void;
  link: ApolloLink;
}

export function createStaleMicGuard(extraFields: readonly string[] = []): StaleGuard {
  const fields = [...VOLATILE_FIELDS, ...extraFields];
  const sessions = new Map<string, SessionMarks>();
  let counter = 0;

  function guard(obj: Record<string, unknown>, id: string, seq: number): void {
    let st = sessions.get(id);
    if (!st) sessions.set(id, (st = { mic: null, fields: new Map() }));
    const version = obj.micPolicyVersion;
    if (typeof version === 'number') {
      if (st.mic && st.mic.version > version) {
        obj.micPolicy = st.mic.policy;
        obj.micPolicyVersion = st.mic.version;
      } else {
        st.mic = { policy: obj.micPolicy, version };
      }
    }
    for (const f of fields) {
      if (!(f in obj)) continue;
      const applied = st.fields.get(f);
      if (applied && applied.seq > seq) obj[f] = applied.value;
      else st.fields.set(f, { value: obj[f], seq });
    }
  }

  function walk(node: unknown, seq: number): void {
    if (Array.isArray(node)) {
      for (const v of node) walk(v, seq);
      return;
    }
    if (typeof node !== 'object' || node === null) return;
    const obj = node as Record<string, unknown>;
    if (obj.__typename === 'ClassSession' && typeof obj.id === 'string') guard(obj, obj.id, seq);
    for (const v of Object.values(obj)) walk(v, seq);
  }

  const issue = () => ++counter;
  const apply = (data: unknown, seq: number) => walk(data, seq);
  const link = new ApolloLink((operation, forward) => {
    const seq = issue();
    return forward(operation).pipe(
      map((result) => {
        if (result.data) apply(result.data, seq);
        return result;
      }),
    );
  });
  return { issue, apply, link };
}
