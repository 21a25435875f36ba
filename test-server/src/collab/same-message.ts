// Whether two decoded messages of one proto3 schema hold the same values,
// as protobuf-es's `equals` answers it (unknown fields aside), without its
// reflection: `equals` builds a reflective view with maps for every nested
// message it compares, garbage on every op the fold checks. Fields are
// walked as the plain values they are: scalars compare with ===, so NaN
// differs from itself and -0 equals 0 as there; bytes byte by byte;
// lists, maps and oneofs element by element; an unset message (undefined)
// differs from a set one, even an empty one.

const UNKNOWN = '$unknown';

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (a instanceof Uint8Array) return b instanceof Uint8Array && sameBytes(a, b);
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b) || b instanceof Uint8Array) return false;
  return sameFields(a as Record<string, unknown>, b as Record<string, unknown>);
}

function sameFields(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  for (const k in a) if (k !== UNKNOWN && !sameValue(a[k], b[k])) return false;
  // A key only b has (a map's, or a field a leaves out) must be unset in a too.
  for (const k in b) if (k !== UNKNOWN && !(k in a) && b[k] !== undefined) return false;
  return true;
}

/** Both messages of the same schema. */
export function sameMessage<T extends object>(a: T, b: T): boolean {
  return a === b || sameFields(a as Record<string, unknown>, b as Record<string, unknown>);
}
