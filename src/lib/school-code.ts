// The school code typed on the sign-in screen and what its lookup found.

export const CODE_RE = /^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$/;

export type CodeLookup =
  | { code: string; kind: 'found'; name: string; logo: string | null }
  | { code: string; kind: 'missing' }
  | { code: string; kind: 'offline' | 'serverError'; retry?: boolean };

export type CodeState = 'idle' | 'sending' | 'ok' | 'bad' | 'offline' | 'serverError';

export function normalizeCode(raw: string): string {
  return raw.trim().toLowerCase();
}

export function isValidCode(code: string): boolean {
  return CODE_RE.test(code);
}

const failed = (l: CodeLookup | null): boolean => l?.kind === 'offline' || l?.kind === 'serverError';

/** The state of `code` given the last lookup; a lookup of another code says nothing about this one. */
export function codeStateOf(code: string, lookup: CodeLookup | null, sending: boolean): CodeState {
  if (code === '') return 'idle';
  if (!isValidCode(code)) return 'bad';
  if (sending) return 'sending';
  if (!lookup || lookup.code !== code) return 'idle';
  switch (lookup.kind) {
    case 'found':
      return 'ok';
    case 'missing':
      return 'bad';
    default:
      return lookup.kind;
  }
}

/** Whether "Tiếp" may go on: the server checks the code again at sign-in. */
export function canGoOn(state: CodeState): boolean {
  return state === 'ok' || state === 'offline' || state === 'serverError';
}

/** A valid code with no result yet, or whose failed result is marked for retry. */
export function needsLookup(code: string, lookup: CodeLookup | null): boolean {
  if (!isValidCode(code)) return false;
  if (!lookup || lookup.code !== code) return true;
  return (lookup.kind === 'offline' || lookup.kind === 'serverError') && lookup.retry === true;
}

/** Typing, or the network coming back: a failed result is looked up again. */
export function dropFailedLookup(lookup: CodeLookup | null): CodeLookup | null {
  return failed(lookup) ? null : lookup;
}

/** A `missing` result is unsure: the student may have fixed a typo meanwhile. */
export function dropUnsureLookup(lookup: CodeLookup | null): CodeLookup | null {
  return lookup?.kind === 'missing' ? null : lookup;
}

/** Leaving the field: a failed result stays but is retried in the background; `missing` goes. */
export function retryOnBlur(lookup: CodeLookup | null): CodeLookup | null {
  if (lookup?.kind === 'offline' || lookup?.kind === 'serverError') return { ...lookup, retry: true };
  return dropUnsureLookup(lookup);
}
