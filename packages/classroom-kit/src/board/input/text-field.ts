// Keys typed into a field belong to the field, never to the board.

interface MaybeField {
  isContentEditable?: boolean;
  tagName?: string;
}

const FIELDS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

export function isTextField(target: unknown): boolean {
  if (!target || typeof target !== 'object') return false;
  const t = target as MaybeField;
  return t.isContentEditable === true || (typeof t.tagName === 'string' && FIELDS.has(t.tagName.toUpperCase()));
}
