// Links arrive as outside text (the shell, the address bar, a pasted link):
// text that is no URL, or a malformed escape ("%zz", a cut "%E2"), makes the
// link unreadable, never an error.

/** The URL in `raw` (surrounding blanks ignored), or null. */
export function linkUrl(raw: unknown): URL | null {
  if (typeof raw !== 'string') return null;
  try {
    return new URL(raw.trim());
  } catch {
    return null;
  }
}

/** `text` with its %-escapes decoded, or null when one is malformed. */
export function decodedOrNull(text: string): string | null {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}
