// The school-code lookup of the sign-in screen: 700 ms after the last
// keystroke, only when the code is valid and has no usable result.

import { useApolloClient } from '@apollo/client/react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { SCHOOL_BY_CODE } from '../api';
import { failureOf } from '../lib/errors';
import { dropFailedLookup, needsLookup, type CodeLookup } from '../lib/school-code';

export const LOOKUP_DELAY_MS = 700;

export interface SchoolLookup {
  lookup: CodeLookup | null;
  sending: boolean;
  setLookup(l: CodeLookup | null | ((l: CodeLookup | null) => CodeLookup | null)): void;
}

export function useSchoolLookup(code: string, onMissing: () => void): SchoolLookup {
  const client = useApolloClient();
  const [lookup, setLookup] = useState<CodeLookup | null>(null);
  const [sendingFor, setSendingFor] = useState<string | null>(null);
  const current = useRef(code);
  current.current = code;
  const missing = useRef(onMissing);
  missing.current = onMissing;

  const run = useCallback(
    async (c: string) => {
      setSendingFor(c);
      let next: CodeLookup;
      try {
        const r = await client.query({ query: SCHOOL_BY_CODE, variables: { code: c }, fetchPolicy: 'network-only' });
        if (r.error) throw r.error;
        const s = r.data?.schoolByCode;
        next = s ? { code: c, kind: 'found', name: s.name, logo: s.logoUrl ?? null } : { code: c, kind: 'missing' };
      } catch (e) {
        next = { code: c, kind: failureOf(e) === 'network' ? 'offline' : 'serverError' };
      }
      setSendingFor((f) => (f === c ? null : f));
      // The student typed on meanwhile: this answer is about another code.
      if (current.current !== c) return;
      setLookup(next);
      if (next.kind === 'missing') missing.current();
    },
    [client],
  );

  useEffect(() => {
    if (sendingFor === code || !needsLookup(code, lookup)) return;
    const timer = setTimeout(() => void run(code), LOOKUP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [code, lookup, run, sendingFor]);

  useEffect(() => {
    const online = () => setLookup((l) => dropFailedLookup(l));
    window.addEventListener('online', online);
    return () => window.removeEventListener('online', online);
  }, []);

  return { lookup, sending: sendingFor === code, setLookup };
}
