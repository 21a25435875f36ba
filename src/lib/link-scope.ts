// The class a deep link or the last session pointed at, kept as a secret so
// a restart can bring the student back into the same class.

import { cutText, utf8Length } from './text';

export interface LinkScope {
  subjectId: string;
  sessionId: string;
  /** Display name of the lesson. */
  lesson: string;
}

export const LESSON_MAX = 120;

/** The keychain refuses longer values, in UTF-8 bytes. */
export const SECRET_MAX_BYTES = 512;

const isId = (v: unknown): v is string => typeof v === 'string' && v !== '';

// JSON escapes each character on its own, so a piece costs what its escaped
// text costs inside the quotes.
const jsonBytes = (piece: string): number => utf8Length(JSON.stringify(piece)) - 2;

/**
 * The stored text of a scope. The lesson is only for display, so it gives way:
 * at most LESSON_MAX characters, then fewer until the whole text fits the
 * keychain. Vietnamese letters take up to three bytes, control characters six.
 */
export function encodeLinkScope(scope: LinkScope): string {
  const { subjectId, sessionId } = scope;
  const room = SECRET_MAX_BYTES - utf8Length(JSON.stringify({ subjectId, sessionId, lesson: '' }));
  const lesson = cutText(scope.lesson, LESSON_MAX, { max: Math.max(room, 0), cost: jsonBytes });
  return JSON.stringify({ subjectId, sessionId, lesson });
}

/** The scope in a stored text, or null when the text is not one. */
export function parseLinkScope(text: string | null): LinkScope | null {
  if (text === null || text === '') return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { subjectId, sessionId, lesson } = value as Record<string, unknown>;
  if (!isId(subjectId) || !isId(sessionId)) return null;
  return { subjectId, sessionId, lesson: typeof lesson === 'string' ? lesson : '' };
}
