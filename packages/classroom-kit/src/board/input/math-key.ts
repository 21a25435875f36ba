// The key that inserts a formula at once: Alt+= everywhere; on a Mac also
// Ctrl+= (Cmd+= stays the web view's zoom in).

export interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  repeat?: boolean;
  target?: unknown;
  defaultPrevented?: boolean;
}

const userAgent = (): string => globalThis.navigator?.userAgent ?? '';

export const isMacAgent = (ua: string): boolean => /mac/i.test(ua);

export function isMathInsertKey(e: KeyLike, ua: string = userAgent()): boolean {
  const equal = e.code === 'Equal' || e.key === '=';
  if (!equal || e.metaKey) return false;
  if (e.altKey && !e.ctrlKey) return true;
  return isMacAgent(ua) && e.ctrlKey && !e.altKey && !e.shiftKey;
}

export const mathInsertLabelFor = (ua: string): string => (isMacAgent(ua) ? '⌃=' : 'Alt+=');

/** The formula key's name for tooltips on this machine. */
export const mathInsertLabel: string = mathInsertLabelFor(userAgent());
