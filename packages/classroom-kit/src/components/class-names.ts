// Joins class names, dropping empty parts, so optional classes need no
// ternaries that leave double blanks behind.

export function cx(...parts: Array<string | false | null | undefined | 0>): string {
  return parts.filter(Boolean).join(' ');
}
